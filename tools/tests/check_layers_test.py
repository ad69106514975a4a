#!/usr/bin/python3
"""tools/check_layers.py against a small tree made in a temporary folder: a clean tree has no finding, and
each case adds one file to it and expects exactly the finding it names (or none)."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import check_layers  # noqa: E402

# A tree that keeps every rule: each floor includes the one below, a deliverable includes a peer's public
# header and its export header, its tests its own internals, the program a deliverable's internals, a
# benchmark anything; two tests folders hold headers of the same name.
CLEAN = {
    "platform/db/Error.h": "#pragma once\n#include <QString>\n",
    "platform/db/Error.cpp": '#include "platform/db/Error.h"\n',
    "webloomlib/Channel.h": '#include "platform/db/Error.h"\n',
    "webloom/main.cpp": '#include "webloomlib/Channel.h"\n',
    "addressbook/SeqNo.h": '#include "platform/db/Error.h"\n',
    "addressbook/testing/BookFixture.h": '#include "addressbook/SeqNo.h"\n',
    "substitution/ReplaceStore.h": '#include "addressbook/SeqNo.h"\n',
    "windowparts/Splitter.h": '#include "substitution/ReplaceStore.h"\n',
    "lm_a/lm_a.h": '#include "lm_a/lm_a_export.h"\n',
    "lm_a/Inner.h": '#include "windowparts/Splitter.h"\n',
    "lm_a/testing/Fixture.h": '#include "lm_a/Inner.h"\n',
    "lm_a/tests/InnerTest.cpp": '#include "lm_a/Inner.h"\n#include "lm_a/testing/Fixture.h"\n'
                                '#include "addressbook/testing/BookFixture.h"\n',
    "lm_a/tests/Fixture.h": "#pragma once\n",
    "lm_b/Window.cpp": '#include "lm_a/lm_a.h"\n#include "lm_a/lm_a_export.h"\n#include <QWidget>\n',
    "lm_b/tests/Fixture.h": "#pragma once\n",
    "lumaro/main.cpp": '#include "lm_a/Inner.h"\n#include "lm_b/lm_b.h"\n',
    "bench/merge.cpp": '#include "lm_a/Inner.h"\n#include "lumaro/main.h"\n#include "tools/x.h"\n',
    "resources/schema.sql": "CREATE TABLE T (A TEXT);\n",
    "build/CMakeCache.txt": "",
    "build/lm_a/moc_Inner.cpp": '#include "Inner.h"\n#include "lm_b/Window.h"\n',
    ".git/x.cpp": '#include "lumaro/main.h"\n',
}

# (what it shows, the file added, its text, what the one finding says; None for no finding)
CASES = [
    ("a deliverable reaching inside a peer", "lm_b/Use.cpp", '#include "lm_a/Inner.h"\n',
     'lm_b/Use.cpp: "lm_a/Inner.h": reaches inside lm_a/'),
    ("a deliverable's test reaching inside a peer's fixture", "lm_b/tests/UseTest.cpp",
     '#include "lm_a/testing/Fixture.h"\n', 'lm_b/tests/UseTest.cpp: "lm_a/testing/Fixture.h": reaches inside lm_a/'),
    ("a deliverable's fixture reaching inside a peer", "lm_b/testing/Job.cpp", '  #  include "lm_a/Inner.h"\n',
     'lm_b/testing/Job.cpp: "lm_a/Inner.h": reaches inside lm_a/'),
    ("a deliverable's own internals in its test", "lm_b/tests/OwnTest.cpp", '#include "lm_b/Window.h"\n', None),
    ("platform including a shared layer", "platform/db/Use.cpp", '#include "addressbook/SeqNo.h"\n',
     'platform/db/Use.cpp: "addressbook/SeqNo.h": runs back up from platform/ to addressbook/'),
    ("platform including the page editor", "platform/forms/Use.cpp", '#include "webloom/main.h"\n',
     'runs back up from platform/ to webloom/'),
    ("addressbook including the substitution model", "addressbook/Use.cpp",
     '#include "substitution/ReplaceStore.h"\n', 'runs back up from addressbook/ to substitution/'),
    ("a shared layer's test including a deliverable", "addressbook/tests/UseTest.cpp", '#include "lm_a/lm_a.h"\n',
     'addressbook/tests/UseTest.cpp: "lm_a/lm_a.h": runs back up from addressbook/ to lm_a/'),
    ("the substitution model including window pieces", "substitution/Use.cpp", '#include "windowparts/Splitter.h"\n',
     'runs back up from substitution/ to windowparts/'),
    ("window pieces including a deliverable", "windowparts/Use.cpp", '#include "lm_a/lm_a.h"\n',
     'runs back up from windowparts/ to lm_a/'),
    ("a deliverable including the program", "lm_a/Use.cpp", '#include "lumaro/main.h"\n',
     'runs back up from lm_a/ to lumaro/'),
    ("a floor including a folder that stands aside", "lumaro/Use.cpp", '#include "bench/BenchBook.h"\n',
     'lumaro/Use.cpp: "bench/BenchBook.h": bench/ stands aside'),
    ("an include without its folder", "lm_a/Use.cpp", '#include "Inner.h"\n',
     'lm_a/Use.cpp: "Inner.h": an include names its folder'),
    ("an include of a folder on no floor", "lm_a/Use.cpp", '#include "newlayer/Thing.h"\n',
     'newlayer/ is on no floor'),
    ("sources in a folder on no floor", "newlayer/Thing.cpp", '#include "platform/db/Error.h"\n',
     "newlayer/: holds sources but is on no floor"),
    ("a header name used twice", "lm_b/Inner.h", "#pragma once\n",
     "header name Inner.h used twice: lm_a/Inner.h, lm_b/Inner.h"),
    ("a header name used twice across floors", "bench/Splitter.h", "#pragma once\n",
     "header name Splitter.h used twice: bench/Splitter.h, windowparts/Splitter.h"),
    ("a header name shared with a tests folder", "lm_b/Fixture.h", "#pragma once\n", None),
    ("a source file at the root", "main.cpp", '#include "lumaro/main.h"\n', "main.cpp: a source file at the root"),
]


def exit_code(root):
    with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(io.StringIO()):
        return check_layers.main(["check_layers.py", root])


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayersTest(unittest.TestCase):
    def test_a_clean_tree_has_no_finding(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, CLEAN)
            self.assertEqual(check_layers.findings(root), [])
            self.assertEqual(exit_code(root), 0)

    def test_each_fault_is_reported_once(self):
        for what, path, text, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                make_tree(root, CLEAN)
                make_tree(root, {path: text})
                found = check_layers.findings(root)
                if expected is None:
                    self.assertEqual(found, [])
                    continue
                self.assertEqual(len(found), 1, found)
                self.assertIn(expected, found[0])
                self.assertEqual(exit_code(root), 1)


if __name__ == "__main__":
    unittest.main()
