"""The real windows under a real X server (Xvfb): typing into the fields and
pressing "Berechnen" with xdotool, the screenshot shows the chart and
out.txt grows; an invalid field text brings up the message box, whose
German message the program also writes to standard error. rankstep opens
the file given on its command line and one chosen in the "Öffnen..." dialog,
and Ctrl+S saves its picture through the file dialog; the dialog shows a
folder without opening the files in it. At QT_SCALE_FACTOR=2 the drawing is
painted at the screen's pixels; gasrun fits a 1366 x 768 screen; started in
the home folder, as the desktop starts it, gasrun works in a folder of the
user's own.

Coordinates are those of the form's client area, which lies below the menu
bar: the client area is the first row of the form's white ground at the
window's left edge. Each program keeps its settings in the test's own
folder."""

import ctypes
import json
import os
import shutil
import struct
import subprocess
import sys
import time
import unittest

import harness
from harness import ProgramTest
from png import read_png, strip_text_rows

TOOLS = ("Xvfb", "xdotool", "import")
WHITE = (255, 255, 255)


def start_server(size):
    """An Xvfb server with one screen of `size` ("1280x1024"); returns the
    process and its display."""
    read_end, write_end = os.pipe()
    # -noreset: without it the server resets whenever its last client
    # leaves (every xdotool call), and a program that connects during the
    # reset cannot open its window.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               size + "x24", "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        return server, ":" + f.readline().strip()


def wait_for(condition, timeout=60, step=0.05):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


class WindowTest(ProgramTest):
    """Running a program's window on the server at self.display."""

    def x(self, *command, check=True):
        return subprocess.run(command, env={**harness.environment(), "DISPLAY": self.display},
                              capture_output=True, text=True, check=check)

    def open(self, program, title, arguments=(), env=None, directory=None, scale=1):
        """Starts the program's window and finds its client area; `scale`
        device pixels to one of the form's."""
        self.scale = scale
        settings = {"XDG_CONFIG_HOME": self.path("config")}
        self.process = harness.start(program, list(arguments), directory or self.dir,
                                     env={"DISPLAY": self.display, **settings, **(env or {})},
                                     stderr=self.path("stderr.txt"))
        found = self.wait_for_window(title)
        self.assertTrue(found, f"no window named {title}; exit status {self.process.poll()}, "
                               f"standard error: {harness.read(self.path('stderr.txt'))!r}")
        self.window = found[0]
        time.sleep(0.5)
        self.bar = 0
        width, height, pixel = self.screenshot()
        self.bar = next((y for y in range(height) if pixel(2, y) == WHITE), None)
        self.assertIsNotNone(self.bar, "no client area")
        self.assertTrue(10 * scale < self.bar < 60 * scale, f"a menu bar of {self.bar} rows")

    def geometry(self):
        return dict(line.split("=") for line in
                    self.x("xdotool", "getwindowgeometry", "--shell", self.window).stdout.split())

    def wait_for_window(self, title, timeout=60):
        return wait_for(lambda: self.x("xdotool", "search", "--onlyvisible", "--name", title,
                                       check=False).stdout.split(), timeout=timeout)

    def title(self):
        return self.x("xdotool", "getwindowname", self.window).stdout.strip()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)

    def click(self, x, y):
        """Clicks at (x, y) of the client area, in the form's pixels."""
        self.x("xdotool", "mousemove", "--window", self.window, str(x * self.scale),
               str(y * self.scale + self.bar), "click", "1")

    def choose_file(self, dialog_title, path):
        """Waits for a file dialog and types the path into its name field."""
        self.assertTrue(self.wait_for_window(dialog_title, timeout=30), f"no dialog {dialog_title}")
        time.sleep(0.3)
        self.x("xdotool", "key", "ctrl+a")
        self.x("xdotool", "type", "--delay", "20", path)
        self.x("xdotool", "key", "Return")

    def type_into(self, x, y, text):
        """Clicks into a field and replaces its text with keystrokes (the
        keys go to the window under the pointer)."""
        self.click(x, y)
        self.x("xdotool", "key", "ctrl+a", "BackSpace")
        if text:
            self.x("xdotool", "type", "--delay", "20", text)

    def screenshot(self):
        """The window as shown: width, height and pixel(x, y) of the client
        area, in the device's pixels."""
        path = self.path("shot.png")
        self.x("import", "-window", self.window, "-depth", "8", "PNG24:" + path)
        width, height, pixel = read_png(path)
        return width, height, lambda x, y: pixel(x, y + self.bar)

    def message_box(self, message):
        """Waits for the message box, checks that it shows something and
        that the program reported `message`, and closes the box with OK."""
        boxes = wait_for(lambda: self.x("xdotool", "search", "--onlyvisible", "--name",
                                        "^(gasrun|rankstep)$", check=False).stdout.split(), timeout=30)
        self.assertTrue(boxes, "no message box")
        box = boxes[0]
        path = self.path("box.png")
        self.x("import", "-window", box, "-depth", "8", "PNG24:" + path)
        width, height, pixel = read_png(path)
        colours = {pixel(x, y) for x in range(0, width, 3) for y in range(0, height, 3)}
        self.assertGreater(len(colours), 3, "an empty box")
        reported = wait_for(lambda: message in harness.read(self.path("stderr.txt")), timeout=10)
        self.assertTrue(reported, harness.read(self.path("stderr.txt")))
        self.x("xdotool", "key", "Return")
        self.assertTrue(wait_for(lambda: not self.x("xdotool", "search", "--onlyvisible", "--name",
                                                    "^(gasrun|rankstep)$", check=False).stdout.split()),
                        "the box did not close")


@unittest.skipUnless(all(shutil.which(t) for t in TOOLS), "needs Xvfb, xdotool, imagemagick")
class RealWindows(WindowTest):
    @classmethod
    def setUpClass(cls):
        cls.server, cls.display = start_server("1280x1024")

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()

    def test_gasrun(self):
        title = "Vorliegen"
        self.open("gasrun", title)
        out = self.path("out.txt")
        self.assertEqual(os.path.getsize(out), 0, "out.txt is created empty at start")
        self.type_into(80, 154, "3000")      # Edit2: the number of events
        self.click(690, 24)                  # Button1
        self.assertTrue(wait_for(lambda: os.path.getsize(out) > 0), "out.txt did not grow")
        time.sleep(1.0)
        width, height, pixel = self.screenshot()
        # Every pixel: a flat stretch of a one-pixel curve misses a sparser grid's rows.
        chart = [pixel(x, y) for x in range(246, 645) for y in range(60, 260)]
        self.assertGreater(sum(p == (255, 0, 0) for p in chart), 30, "no red kernel curve")
        self.assertGreater(sum(p == (0, 0, 0) for p in chart), 30, "no black density curve")
        self.assertEqual(pixel(400, 430), (0, 0, 0), "no test panel")
        grown = os.path.getsize(out)
        self.assertEqual(grown % 25, 0)
        self.assertTrue(1800 < grown // 25 < 2600, "about 73 % of the typed 3000 events are collisions")

        self.type_into(80, 90, "abc")         # Edit1: the temperature
        self.click(690, 24)
        self.message_box("'abc' ist kein gültiger Gleitkommawert.")
        self.assertEqual(os.path.getsize(out), grown, "a failed run appends nothing")
        self.close()

    def test_rankstep(self):
        with open(self.path("in.txt"), "w") as f:
            f.writelines(f"{(i * 7919) % 1009}\n" for i in range(1, 3000))
        title = "Berechnung Permuationstests"
        self.open("rankstep", title)
        self.type_into(36, 18, "3")           # Edit1: t
        self.click(616, 20)                   # Button1
        time.sleep(1.5)
        width, height, pixel = self.screenshot()
        self.assertEqual(pixel(49, 125), (255, 0, 0), "the red line of t = 3 at x = 49")
        self.assertEqual(pixel(300, 150), (0, 0, 0), "the band's upper line")
        summary = [pixel(x, y) for x in range(50, 450, 2) for y in range(310, 338)]
        self.assertGreater(sum(p == (255, 0, 0) for p in summary), 50, "no red summary")

        self.type_into(36, 18, "12")
        self.click(616, 20)
        self.message_box("Die Teilvektorlänge t muss zwischen 2 und 9 liegen.")
        self.close()

    def test_rankstep_opens_files_and_saves_its_picture(self):
        os.mkdir(self.path("series"))
        for name, count in (("first.txt", 1100), ("series/gas.txt", 2600)):
            with open(self.path(name), "w") as f:
                f.writelines(f"{(i * 7919) % 1009}\n" for i in range(1, count + 1))
        self.open("rankstep", "Berechnung Permuationstests", ["first.txt"])
        self.assertTrue(self.title().endswith("– first.txt"), self.title())

        self.click(300, 330)                  # below the chart: the window takes the keys
        self.x("xdotool", "key", "ctrl+o")
        self.choose_file("Datendatei", self.path("series/gas.txt"))
        self.assertTrue(wait_for(lambda: self.title().endswith("– gas.txt"), timeout=10), self.title())
        self.type_into(36, 18, "3")
        self.x("xdotool", "key", "Return")   # Enter in the field presses "Berechnen"
        time.sleep(1.5)
        width, height, pixel = self.screenshot()
        summary = [pixel(x, y) for x in range(50, 450, 2) for y in range(310, 338)]
        self.assertGreater(sum(p == (255, 0, 0) for p in summary), 50, "no red summary")

        self.click(300, 330)
        self.x("xdotool", "key", "ctrl+s")
        chart = self.path("chart.png")
        self.choose_file("Bild speichern", chart)
        self.assertTrue(wait_for(lambda: os.path.exists(chart), timeout=10), "no chart.png")
        width, height, saved = read_png(chart)
        self.assertEqual(width, 692, "the client area's width")
        self.assertTrue(strip_text_rows(width, height, saved, 362), "the result line beneath")
        self.assertEqual(saved(49, 125), (255, 0, 0), "the red line of t = 3 at x = 49")
        for x in range(60, 500, 40):
            self.assertEqual(saved(x, 150), pixel(x, 150), f"the saved picture is the shown one at {x}")
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith("chart")], ["chart.png"],
                         "no temporary file left beside it")
        self.close()

    def test_rankstep_asks_how_to_read_a_table_and_remembers_it(self):
        # A spreadsheet's export: ';', decimal commas, a header, four columns.
        for name, count in (("export.csv", 3000), ("series/later.csv", 2000)):
            os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
            with open(self.path(name), "w") as f:
                f.write("Nr;A;B;C\r\n")
                f.writelines(f"{i};{i % 7},5;{(i * 7919) % 1009},25;{i % 3},0\r\n"
                             for i in range(1, count + 1))
        self.open("rankstep", "Berechnung Permuationstests", ["export.csv"])
        dialog = "Daten importieren"
        self.assertTrue(self.wait_for_window(dialog, timeout=30), "no import dialog")
        time.sleep(1.0)
        # The last column is offered first; one up is B, then Enter opens.
        self.x("xdotool", "key", "Up")
        self.x("xdotool", "key", "Return")
        self.assertTrue(wait_for(lambda: not self.x("xdotool", "search", "--onlyvisible", "--name",
                                                    dialog, check=False).stdout.split()),
                        "the dialog did not close")
        self.assertTrue(wait_for(lambda: self.title().endswith("– export.csv"), timeout=10),
                        self.title())
        report = self.run_and_export("first.json")
        self.assertEqual(report["valueCount"], 3000)
        self.assertEqual(report["input"]["column"], {"number": 3, "name": "B"})
        self.assertEqual((report["input"]["delimiter"], report["input"]["decimalComma"]), (";", True))

        # A file of the same shape: the dialog starts from that choice.
        self.click(300, 330)
        self.x("xdotool", "key", "ctrl+o")
        self.choose_file("Datendatei", self.path("series/later.csv"))
        self.assertTrue(self.wait_for_window(dialog, timeout=30), "no import dialog")
        time.sleep(1.0)
        self.x("xdotool", "key", "Return")
        self.assertTrue(wait_for(lambda: self.title().endswith("– later.csv"), timeout=10),
                        self.title())
        report = self.run_and_export("later.json")
        self.assertEqual(report["valueCount"], 2000)
        self.assertEqual(report["input"]["column"], {"number": 3, "name": "B"})
        self.close()

    def run_and_export(self, name):
        """Runs with t = 3, then exports the report through "Datei" →
        "Ergebnisse exportieren..." and returns it."""
        self.type_into(36, 18, "3")
        self.x("xdotool", "key", "Return")
        time.sleep(1.5)
        width, height, pixel = self.screenshot()
        summary = [pixel(x, y) for x in range(50, 450, 2) for y in range(310, 338)]
        self.assertGreater(sum(p == (255, 0, 0) for p in summary), 50, "no red summary")
        self.click(300, 330)
        self.x("xdotool", "key", "alt+d")
        time.sleep(0.3)
        self.x("xdotool", "key", "e")
        self.choose_file("Ergebnisse exportieren", self.path(name))
        self.assertTrue(wait_for(lambda: os.path.exists(self.path(name)), timeout=10), "no report")
        time.sleep(0.2)
        with open(self.path(name)) as f:
            return json.load(f)

    def test_the_file_dialog_shows_a_folder_without_opening_its_files(self):
        # A file whose name tells no type: guessing it from its bytes would
        # open it, and a special file that never answers (/proc/kmsg) would
        # freeze the window.
        with open(self.path("messwerte"), "w") as f:
            f.writelines(f"{i}.5\n" for i in range(1, 1200))
        self.open("rankstep", "Berechnung Permuationstests", ["messwerte"])
        opened = OpenedFiles(self.dir)
        try:
            self.click(300, 330)
            self.x("xdotool", "key", "ctrl+o")
            self.assertTrue(self.wait_for_window("Datendatei", timeout=30), "no dialog")
            time.sleep(0.5)
            self.x("xdotool", "type", "--delay", "50", "mess")
            time.sleep(1.5)
            # The first Escape closes the completer's list of names, the
            # second the dialog.
            self.x("xdotool", "key", "Escape")
            time.sleep(0.3)
            self.x("xdotool", "key", "Escape")
            self.assertTrue(wait_for(lambda: not self.x("xdotool", "search", "--onlyvisible", "--name",
                                                        "Datendatei", check=False).stdout.split()),
                            "the dialog did not close")
            self.assertNotIn("messwerte", opened.names(), "a file opened to show it")
        finally:
            opened.close()
        self.assertTrue(self.title().endswith("– messwerte"), self.title())
        self.close()


class OpenedFiles:
    """The names of a folder's entries opened or read since the watch began
    (inotify)."""

    IN_ACCESS, IN_OPEN = 0x1, 0x20

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(),
                                                 self.IN_ACCESS | self.IN_OPEN) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def names(self):
        found = set()
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return found
            at = 0
            while at < len(data):
                _, _, _, length = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + length].rstrip(b"\0")
                if name:  # the folder itself has none
                    found.add(name.decode())
                at += 16 + length

    def close(self):
        os.close(self.fd)


@unittest.skipUnless(all(shutil.which(t) for t in TOOLS), "needs Xvfb, xdotool, imagemagick")
class Screens(WindowTest):
    """Each test with a server of its own screen size."""

    def use_screen(self, size):
        server, self.display = start_server(size)
        self.addCleanup(lambda: (server.terminate(), server.wait()))

    def test_rankstep_at_twice_the_scale_draws_at_the_screens_pixels(self):
        self.use_screen("2400x1600")
        with open(self.path("in.txt"), "w") as f:
            f.writelines(f"{(i * 7919) % 1009}\n" for i in range(1, 3000))
        self.open("rankstep", "Berechnung Permuationstests", env={"QT_SCALE_FACTOR": "2"}, scale=2)
        self.assertEqual(int(self.geometry()["WIDTH"]), 2 * 692, "the form's width, doubled")
        self.type_into(36, 18, "3")
        self.x("xdotool", "key", "Return")
        time.sleep(1.5)
        width, height, pixel = self.screenshot()
        # Form pixel (x, y) is the 2x2 block at (2x, 2y): the band's upper
        # line along y = 150 fills rows 300 and 301, the red line of t = 3
        # along x = 49 the columns 98 and 99.
        for x in range(60, 500, 40):
            for row in (300, 301):
                self.assertEqual(pixel(2 * x, row), (0, 0, 0), f"band line at {x}, row {row}")
            self.assertEqual(pixel(2 * x, 302), WHITE)
        for column in (98, 99):
            self.assertEqual(pixel(column, 250), (255, 0, 0))
        # The title at 14 points: drawn at the screen's pixels, its strokes
        # split the 2x2 blocks that an enlarged picture would keep whole.
        split = 0
        for y in range(140, 180, 2):
            for x in range(100, 700, 2):
                c = pixel(x, y)
                split += pixel(x + 1, y) != c or pixel(x, y + 1) != c or pixel(x + 1, y + 1) != c
        self.assertGreater(split, 50, "the title drawn at the screen's pixels")
        self.close()

    def test_gasrun_fits_a_1366_by_768_screen_at_the_forms_size(self):
        self.use_screen("1366x768")
        self.open("gasrun", "Vorliegen")
        geometry = self.geometry()
        self.assertLessEqual(int(geometry["Y"]) + int(geometry["HEIGHT"]), 768)
        self.assertEqual(int(geometry["WIDTH"]), 767, "the form's own size")
        self.close()

    def test_gasrun_started_in_the_home_folder_works_in_a_folder_of_its_own(self):
        self.use_screen("1280x1024")
        home = self.path("home")
        os.makedirs(os.path.join(home, ".config"))
        with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOCUMENTS_DIR="$HOME/Dokumente"\n')
        with open(os.path.join(home, "out.txt"), "w") as f:
            f.write("the user's own file\n")
        env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config")}
        self.open("gasrun", "Vorliegen", env=env, directory=home)
        out = os.path.join(home, "Dokumente", "gasrun", "out.txt")
        self.assertTrue(wait_for(lambda: os.path.exists(out), timeout=10), os.listdir(home))
        with open(os.path.join(home, "out.txt")) as f:
            self.assertEqual(f.read(), "the user's own file\n", "the home folder's file untouched")
        self.type_into(80, 154, "3000")
        self.click(690, 24)
        self.assertTrue(wait_for(lambda: os.path.getsize(out) > 0), "the run wrote there")
        self.close()

if __name__ == "__main__":
    unittest.main(argv=harness.configure(sys.argv))
