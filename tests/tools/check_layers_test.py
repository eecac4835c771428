#!/usr/bin/env python3
"""Runs tools/check-layers over small trees made here, one per case, and compares its
exit status and the problems it names with what each tree holds.

    check_layers_test.py CHECK_LAYERS
"""

import os
import subprocess
import sys
import tempfile

# A tree that keeps every rule: engine files include lower engine folders, window parts
# include the engine and lower window parts, the program includes what it runs, and the
# folders that the CMake list names each build into one target.
GOOD = {
    "CMakeLists.txt": (
        "add_library(quillmar_engine STATIC\n"
        "    platform/Files.cpp\n"
        "    # platform/window/Seam.cpp is a window file\n"
        "    common/Language.cpp\n"
        ")\n"
        "add_library(quillmar_ui STATIC platform/window/Seam.cpp listing/window/Main.cpp)\n"
        "target_sources(quillmar_ui PRIVATE details/window/Box.cpp)\n"
        "add_executable(quillmar main.cpp)\n"
    ),
    "platform/Files.h": "#pragma once\n#include <QString>\n",
    "platform/Files.cpp": '#include "platform/Files.h"\n',
    "common/Language.h": "#pragma once\n",
    "common/Language.cpp": '#include "Language.h"\n#include "platform/Files.h"\n',
    "platform/window/Seam.h": "#pragma once\n",
    "platform/window/Seam.cpp": '#include "platform/window/Seam.h"\n#include "common/Language.h"\n',
    "details/window/Box.h": "#pragma once\n",
    "details/window/Box.cpp": '#include "details/window/Box.h"\n// #include "listing/window/Main.h"\n',
    "listing/window/Main.h": '#pragma once\n#include "platform/window/Seam.h"\n',
    "listing/window/Main.cpp": ('#include "listing/window/Main.h"\n#include "details/window/Box.h"\n'
                                '#include "Main.moc"\n'),
    "main.cpp": '#include "common/Language.h"\n',
    # Neither the tests nor a build folder are program files.
    "tests/BoxTest.cpp": '#include "listing/window/Main.h"\n#include "tests/Fixture.h"\n',
    "tests/CMakeLists.txt": "add_executable(BoxTest BoxTest.cpp ../platform/Files.cpp)\n",
    "build/CMakeCache.txt": "",
    "build/moc/Main.cpp": '#include "listing/window/Main.h"\n#include "../../Main.h"\n',
}

# (what the tree shows, files added or replaced (None: removed), exit status, texts that
# the output must hold)
CASES = [
    ("every rule kept", {}, 0, []),
    ("an engine file includes a window part",
     {"common/Language.cpp": '#include "platform/window/Seam.h"\n'}, 1,
     ["common/Language.cpp:1: includes platform/window/Seam.h"]),
    ("a lower engine folder includes a higher one",
     {"inspect/Probe.cpp": '#include <vector>\n#include "details/Deletion.h"\n',
      "details/Deletion.h": "#pragma once\n"}, 1,
     ["inspect/Probe.cpp:2: includes details/Deletion.h"]),
    ("the details window includes the main window",
     {"details/window/Box.cpp": '#include "details/window/Box.h"\n#include "listing/window/Main.h"\n'}, 1,
     ["details/window/Box.cpp:2: includes listing/window/Main.h"]),
    ("the platform includes common's engine part",
     {"platform/Files.h": '#pragma once\n  #  include "common/Language.h"\n'}, 1,
     ["platform/Files.h:2: includes common/Language.h"]),
    ("two folders of the same rank include each other",
     {"window/WindowMain.cpp": '#include "CommandLine.h"\n', "CommandLine.h": "#pragma once\n"}, 1,
     ["window/WindowMain.cpp:1: includes CommandLine.h"]),
    ("a program file includes a test fixture",
     {"platform/Files.cpp": '#include "tests/fixtures/Bytes.h"\n'}, 1,
     ["platform/Files.cpp:1: includes tests/fixtures/Bytes.h from tests/fixtures/, a folder without a layer"]),
    ("a folder without a rank",
     {"extras/Thing.cpp": '#include "platform/Files.h"\n'}, 1,
     ["extras/: holds program files but has no rank"]),
    ("one folder's files in two targets",
     {"CMakeLists.txt": GOOD["CMakeLists.txt"] + "target_sources(quillmar PRIVATE common/Extra.cpp)\n",
      "common/Extra.cpp": ""}, 1,
     ["common/: its files build into 2 targets (quillmar: common/Extra.cpp; "
      "quillmar_engine: common/Language.cpp)"]),
    ("a folder's files in two targets through a list of its own",
     {"platform/window/CMakeLists.txt": "add_library(quillmar_sound STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Wave.cpp)\n",
      "platform/window/Wave.cpp": ""}, 1,
     ["platform/window/: its files build into 2 targets"]),
    ("a tree without program files is no tree checked",
     {name: None for name in GOOD if not name.startswith(("tests/", "build/"))}, 1,
     ["found no program files"]),
]


def make_tree(top, changes):
    files = dict(GOOD)
    files.update(changes)
    for name, text in files.items():
        if text is None:
            continue
        path = os.path.join(top, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def main(argv):
    checker = argv[1]
    failures = []
    for what, changes, status, texts in CASES:
        with tempfile.TemporaryDirectory() as top:
            make_tree(top, changes)
            run = subprocess.run([sys.executable, checker, top], capture_output=True, text=True)
            out = run.stdout
            if run.returncode != status:
                failures.append(f"{what}: exit {run.returncode}, expected {status}\n{out}{run.stderr}")
            if status == 0 and out:
                failures.append(f"{what}: problems named in a good tree:\n{out}")
            for text in texts:
                if text not in out:
                    failures.append(f"{what}: output lacks '{text}':\n{out}")
            if status == 1 and len(out.splitlines()) != len(texts):
                failures.append(f"{what}: names other problems than the one made:\n{out}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
