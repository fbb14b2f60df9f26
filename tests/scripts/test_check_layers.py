#!/usr/bin/env python3
"""scripts/check-layers: the tree passes, and each check fails on a break
planted in a copy of the tree (--root)."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "check-layers"
FOLDERS = ["platform", "compiler", "fontlib", "programmer", "bootloader", "ide", "designer", "devkit", "tools",
           "bench", "tests", "cmake", "CMakeLists.txt"]


def run(*args):
    result = subprocess.run([sys.executable, str(SCRIPT), *args], capture_output=True, text=True)
    return result.returncode, result.stdout


class CheckLayersTest(unittest.TestCase):
    """One copy of the tree for all cases; each case's plants are undone after it."""

    @classmethod
    def setUpClass(cls):
        listed = subprocess.run(["git", "ls-files", "--", *FOLDERS], cwd=ROOT, check=True, capture_output=True,
                                text=True).stdout.split("\n")
        cls.temp = tempfile.TemporaryDirectory(prefix="check_layers_")
        cls.copy = Path(cls.temp.name)
        for f in listed:
            if f and (ROOT / f).is_file():
                (cls.copy / f).parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(ROOT / f, cls.copy / f)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def setUp(self):
        self.saved = {}

    def tearDown(self):
        for file, content in self.saved.items():
            if content is None:
                file.unlink()
            else:
                file.write_text(content, encoding="latin-1")

    def keep(self, path):
        file = self.copy / path
        if file not in self.saved:
            self.saved[file] = file.read_text(encoding="latin-1") if file.exists() else None
        return file

    def plant(self, path, text):
        file = self.keep(path)
        file.parent.mkdir(parents=True, exist_ok=True)
        with open(file, "a", encoding="latin-1") as f:
            f.write(text)

    def remove(self, path, text):
        file = self.keep(path)
        content = file.read_text(encoding="latin-1")
        self.assertIn(text, content)
        file.write_text(content.replace(text, ""), encoding="latin-1")

    def assertFails(self, *expected, args=()):
        code, out = run("--root", str(self.copy), *args)
        self.assertEqual(code, 1, out)
        for text in expected:
            self.assertIn(text, out)

    def test_tree_and_its_copy_pass(self):
        self.assertEqual(run(), (0, ""))
        self.assertEqual(run("--root", str(self.copy)), (0, ""))

    def test_include_of_a_higher_floor_or_another_program(self):
        self.plant("compiler/model/symbol.cpp", '\n#include "compiler/driver/builder.h"\n')
        self.plant("programmer/link/link.h", '\n#include "compiler/model/symbol.h"\n')
        self.assertFails('compiler/model/symbol.cpp: includes "compiler/driver/builder.h" from a higher layer',
                         'programmer/link/link.h: includes "compiler/model/symbol.h" from another program')

    def test_designer_stands_on_named_ide_folders_only(self):
        # The designer may use the IDE's services and projects, not its main
        # window; the main window never includes the designer.
        self.plant("designer/core/board.cpp", '\n#include "ide/projects/project.h"\n')
        self.assertEqual(run("--root", str(self.copy))[0], 0)
        self.plant("designer/workspace/layers.cpp", '\n#include "ide/shell/main_window.h"\n')
        self.plant("ide/shell/main_window.cpp", '\n#include "designer/ide/designer_host.h"\n')
        self.assertFails('designer/workspace/layers.cpp: includes "ide/shell/main_window.h" from another program',
                         'ide/shell/main_window.cpp: includes "designer/ide/designer_host.h" from another program')

    def test_only_the_composition_root_links_an_extension_into_the_ide(self):
        self.plant("ide/app/main.cpp", '\n#include "designer/ide/designer_host.h"\n')
        self.assertEqual(run("--root", str(self.copy))[0], 0)
        self.plant("ide/shell/CMakeLists.txt", "\ntarget_link_libraries(qb_ide_shell PUBLIC qb_designer_plugin)\n")
        self.plant("ide/app/main.cpp", '\n#include "tools/qbsmith/qbsmith_run.cpp"\n')
        self.assertFails("qb_ide_shell (ide/shell) links qb_designer_plugin (designer/ide)",
                         'ide/app/main.cpp: includes "tools/qbsmith/qbsmith_run.cpp" from another program')

    def test_two_way_pair_on_one_floor(self):
        # One way between two folders of a floor is allowed; both ways is not.
        self.plant("ide/editor/view/syn_edit_view.cpp", '\n#include "ide/editor/parse/asm_routines.h"\n')
        self.assertEqual(run("--root", str(self.copy))[0], 0)
        self.plant("ide/editor/parse/asm_routines.cpp", '\n#include "ide/editor/view/syn_edit_view.h"\n')
        self.assertFails("ide/editor/parse and ide/editor/view include each other")

    def test_two_way_pair_of_a_folder_and_its_subfolder(self):
        # A subfolder may use its parent; both ways is not allowed.
        self.plant("designer/widgets/legacy/dgr_box_old.cpp", '\n#include "designer/widgets/dgr_box.h"\n')
        self.assertEqual(run("--root", str(self.copy))[0], 0)
        self.plant("designer/widgets/dgr_box.cpp", '\n#include "designer/widgets/legacy/dgr_box_old.h"\n')
        self.assertFails("designer/widgets and its subfolder designer/widgets/legacy include each other")

    def test_qt_in_a_core_target_directly_or_through_a_header(self):
        self.plant("ide/shell/shell_core.cpp", "\n#include <QWidget>\n")
        self.plant("ide/debugger-tools/core/glcd_bitmap.h", "\n#include <QString>\n")
        self.assertFails("ide/shell/shell_core.cpp: the Qt-free target qb_ide_shell_core reaches the Qt header "
                         "<QWidget>",
                         "the Qt-free target qb_glcd_core reaches the Qt header <QString> (through "
                         "ide/debugger-tools/core/glcd_bitmap.h)")

    def test_core_target_without_the_qt_guard(self):
        self.remove("ide/debugger-tools/core/CMakeLists.txt", "qb_check_no_qt(qb_glcd_core)")
        self.assertFails("the core target qb_glcd_core has no qb_check_no_qt call")

    def test_test_including_above_its_area_and_an_unmapped_area(self):
        self.plant("tests/compiler_model/test_symbol.cpp", '\n#include "compiler/driver/builder.h"\n')
        self.plant("tests/ide_highlighters/test_pascal.cpp", '\n#include "ide/shell/main_window.h"\n')
        self.plant("tests/nowhere/test_x.cpp", "\n")
        self.assertFails('tests/compiler_model/test_symbol.cpp: includes "compiler/driver/builder.h", above '
                         'compiler/model',
                         'tests/ide_highlighters/test_pascal.cpp: includes "ide/shell/main_window.h", above '
                         'ide/editor/highlighters',
                         "tests/nowhere/test_x.cpp: the test area nowhere has no product folder")

    def test_tools_bench_or_devkit_using_the_tests_support(self):
        self.plant("tools/qbsim.cpp", '\n#include "tests/support/program_run.h"\n')
        self.plant("bench/scanner.cpp", '\n#include "tests/support/run_tool.h"\n')
        self.plant("devkit/files.h", '\n#include "tests/support/coff_reader.h"\n')
        self.plant("tools/CMakeLists.txt",
                   "\ntarget_sources(qbsim PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/install_avr_optimizer.cpp)\n")
        self.assertFails('tools/qbsim.cpp: includes "tests/support/program_run.h" of the tests',
                         'bench/scanner.cpp: includes "tests/support/run_tool.h" of the tests',
                         'devkit/files.h: includes "tests/support/coff_reader.h" of the tests',
                         "tools/CMakeLists.txt: qbsim compiles tests/support/install_avr_optimizer.cpp of the tests")

    def test_devkit_below_the_tools(self):
        # The tools stand on the devkit, which every test may use; the devkit
        # never uses a tool.
        self.plant("tests/platform/test_paths.cpp", '\n#include "devkit/screen_generation.h"\n')
        self.assertEqual(run("--root", str(self.copy))[0], 0)
        self.plant("devkit/scratch.h", '\n#include "tools/qbsmith/qbsmith_run.cpp"\n')
        self.assertFails('devkit/scratch.h: includes "tools/qbsmith/qbsmith_run.cpp" from a higher layer')

    def test_link_against_the_floors(self):
        self.plant("compiler/CMakeLists.txt", "\ntarget_link_libraries(qb_model PUBLIC qb_driver)\n")
        self.plant("programmer/link/CMakeLists.txt", "\ntarget_link_libraries(qb_proglink PRIVATE qb_sim)\n")
        self.assertFails("qb_model (compiler/model) links qb_driver (compiler/driver)",
                         "qb_proglink (programmer/link) links qb_sim (compiler/sim)")


if __name__ == "__main__":
    unittest.main()
