#!/usr/bin/env python3
"""scripts/check-readers: the tree passes; a file read any other way than
through the one read helper fails the check, for each way of opening a file
for reading; comments, writes, folders, pictures made in memory, platform/
and the allowed places pass, and an allowance covers its function only.

Usage: test_check_readers.py SOURCE_DIR
"""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
CHECK = SOURCE / "scripts" / "check-readers"


def run(root=None):
    args = [sys.executable, str(CHECK)] + (["--root", str(root)] if root else [])
    result = subprocess.run(args, capture_output=True, text=True)
    return result.returncode, result.stdout


class CheckReaders(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="checkreaders"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def plant(self, path, text):
        file = self.dir / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text(text)

    def test_the_tree_passes(self):
        self.assertEqual(run(), (0, ""))

    def test_every_way_of_reading_is_found(self):
        reads = {
            "stream": ['std::ifstream in(name, std::ios::binary);', 'std::fstream f(name);',
                       'std::wifstream w; w.open(name);', 'std::filebuf b; b.open(name, std::ios::in);'],
            "fopen": ['FILE* f = fopen(name, "r");', 'FILE* f = std::fopen(name.c_str(), "rb");',
                      'freopen(name, "r", stdin);'],
            "popen": ['FILE* p = popen(command.c_str(), "r");', 'auto* p = ::popen(cmd, "w");'],
            "open": ['int fd = ::open(name, O_RDONLY);', 'int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);',
                     'int fd = openat(dir, name, O_RDONLY);', 'int fd = ::open(path, O_CLOEXEC);',
                     'int fd = ::openat(AT_FDCWD, path, O_NOCTTY | O_NONBLOCK);'],
            "qt-open": ['QFile f(name); f.open(QIODevice::ReadOnly);', 'f.open(QFile::ReadOnly | QFile::Text);',
                        'f->open(QIODeviceBase::ReadOnly);', 'f.open(QFile::OpenModeFlag::ReadOnly);',
                        'f.open(QIODeviceBase::OpenMode(1));', 'f.open(QIODevice::OpenModeFlag(mode));'],
            "load_file": ['doc.load_file(name.c_str());', 'doc->load_file(name, pugi::parse_default);'],
            "image": ['QImageReader reader(name);', 'pixmap.load(name);', 'image->load(QString(name), "PNG");',
                      'QImage picture(fileName);', 'QPixmap p(QFile::decodeName(name));', 'QMovie movie(name);',
                      'QImage img(userFile);', 'QPixmap pm(iconFile);', 'QIcon ic(userFile);',
                      'return QImage(p.c_str());', 'label->setPixmap(QPixmap(QPath(fileName)));',
                      'QImage img(userFile, "PNG");', 'icon.addFile(userFile);', 'QBitmap mask(maskFile);'],
        }
        for kind, lines in reads.items():
            for line in lines:
                with self.subTest(line=line):
                    self.plant("ide/x.cpp", "void F() {\n  " + line + "\n}\n")
                    code, out = run(self.dir)
                    self.assertEqual(code, 1)
                    self.assertIn(f"ide/x.cpp:2: {kind}: ", out)

    def test_writes_comments_folders_and_the_allowed_places_pass(self):
        self.plant("ide/fine.cpp", "\n".join([
            '#include <fstream>',
            '#include <QImageReader>',
            '// std::ifstream in(name) would hang on a FIFO; so would fopen(name, "r").',
            '/* QIODevice::ReadOnly, load_file */',
            'void F() {',
            '  int fd = ::open(name, O_WRONLY | O_CREAT, 0644);',
            '  int dir = ::open(folder, O_RDONLY | O_DIRECTORY);',
            '  int at = ::openat(AT_FDCWD, name, O_PATH | O_RDONLY);',
            '  doc.load_buffer(bytes.data(), bytes.size());',
            '  image.loadFromData(bytes);',
            '  settings.load();',
            '  QImage blank(16, 16, QImage::Format_RGB32);',
            '  const char* text = "std::ifstream";',
            '  QPixmap pix(20, 20);',
            '  QIcon drawn(pix);',
            '  QIcon copy(QPixmap::fromImage(blank));',
            '  QPixmap sized(horizontal ? QSize(1, 2) : QSize(2, 1));',
            '  QIcon own(":/qb/ide/run.png");',
            '  QBuffer buffer(&bytes);',
            '}',
            'QImage Render(TatDiagram& diagram);',
            'QIcon Swatch(int);',
            'QIcon CellIcon(const QString& index) { return DrawCell(index); }', '']))
        self.plant("platform/paths.cpp", 'void R() { int fd = ::open(t, O_RDONLY | O_NONBLOCK); }\n')
        self.assertEqual(run(self.dir), (0, ""))

    def test_allowed_reads_are_allowed_in_their_function_only(self):
        # The resource read of tree_routines.cpp is allowed in its function,
        # also inside a lambda there; a read in another function of the same
        # file, or of another kind, is found.
        self.plant("ide/common/tree_routines.cpp", "\n".join([
            'namespace qb::ide {',
            'struct TResource {',
            '  TResource() : FCount{0}, FName("x") {}',
            '  int FCount;',
            '};',
            'std::unique_ptr<QIODevice> LoadResourceStream(const QString& name) {',
            '  auto file = std::make_unique<QFile>(":/qb/ide/" + name);',
            '  auto later = [&] { return file->open(QIODevice::ReadOnly); };',
            '  if (!file->open(QIODevice::ReadOnly)) throw std::runtime_error("no " + name);',
            '  return file;',
            '}',
            'QString ReadUserTree(const QString& userFile) {',
            '  QFile file(userFile);',
            '  file.open(QIODevice::ReadOnly);',
            '  return QIcon(userFile).name();',
            '}',
            '}  // namespace qb::ide', '']))
        code, out = run(self.dir)
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), ["ide/common/tree_routines.cpp:14: qt-open: file.open(QIODevice::ReadOnly);",
                                            "ide/common/tree_routines.cpp:15: image: return QIcon(userFile).name();"])
        # A demo program is allowed the read of its own file dialog, no other.
        self.plant("ide/common/tree_routines.cpp", "\n")
        self.plant("designer/diagram/view/demo/demo_window.cpp", "\n".join([
            'bool TDiagramDemoWindow::OpenFile(const QString& fileName) {',
            '  QFile file(fileName);',
            '  if (!file.open(QIODevice::ReadOnly)) return false;',
            '  return true;',
            '}',
            'void TDiagramDemoWindow::Other() { std::ifstream in(name); }', '']))
        self.assertEqual(run(self.dir), (1, "designer/diagram/view/demo/demo_window.cpp:6: stream: "
                                            "void TDiagramDemoWindow::Other() { std::ifstream in(name); }\n"))


if __name__ == "__main__":
    unittest.main()
