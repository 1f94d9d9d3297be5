// The unit that precompiles the test programs' headers (add_test_headers).
