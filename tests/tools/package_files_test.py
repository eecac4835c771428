#!/usr/bin/env python3
"""The manual page and the bash completion against the program's own --help.

    package_files_test.py PROGRAM MAN_PAGE_TOOL COMPLETION

The manual page tools/man-page writes must hold every usage line and every entry of
--help, be compressed without a name or time stamp, and (where man is installed) read
without a warning. The completion must offer every option --help explains, the values of
--lang and --drives, and only files after "--"."""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM, MAN_PAGE, COMPLETION = (os.path.abspath(a) for a in sys.argv[1:4])
ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")


def help_text():
    return subprocess.run([PROGRAM, "--help", "--lang", "en"], env=ENV, check=True,
                          capture_output=True, text=True).stdout


def help_terms():
    """The options of the help's entries: "--help, -h" gives --help and -h."""
    terms = []
    for line in help_text().split("\n"):
        entry = re.fullmatch(r"  (\S.*?)(?: {2,}\S.*)?", line)
        if entry and not line.startswith("   "):
            for word in entry.group(1).replace(",", " ").split():
                if word.startswith(("-", "/")):
                    terms.append(word)
    return terms


def roff(text):
    return text.replace("\\", "\\e").replace("-", "\\-")


class ManPageTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.page = os.path.join(self.dir, "quillmar.1.gz")
        subprocess.run([sys.executable, MAN_PAGE, PROGRAM, self.page, "a summary"], check=True)
        with open(self.page, "rb") as f:
            self.raw = f.read()
        self.text = gzip.decompress(self.raw).decode("utf-8")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_holds_the_whole_help(self):
        usage = help_text().split("\n\n")[0].split("\n")
        synopsis = self.text.split(".SH SYNOPSIS\n")[1].split(".SH ")[0]
        for line in usage:
            self.assertIn(roff(line.split(":", 1)[1].strip() if line.startswith("usage:")
                               else line.strip()), synopsis)
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "MODES", "OPTIONS", "EXIT STATUS"):
            self.assertIn(".SH " + heading + "\n", self.text)
        for term in help_terms():
            self.assertRegex(self.text, r"\n\.B [^\n]*" + re.escape(roff(term)), term)
        self.assertIn("quillmar \\- a summary\n", self.text)
        version = subprocess.run([PROGRAM, "--version"], env=ENV, capture_output=True,
                                 text=True).stdout.strip()
        self.assertTrue(self.text.startswith('.TH QUILLMAR 1 "" "%s"' % roff(version)))
        # No line of running text may start with a dot or quote, which roff takes for a request.
        for line in self.text.split("\n"):
            if line[:1] in (".", "'"):
                self.assertRegex(line, r"^\.(TH|SH|TP|B|PP|br)( |$)", line)

    def test_compressed_as_debian_wants(self):
        self.assertEqual(self.raw[:2], b"\x1f\x8b")
        self.assertEqual(self.raw[3] & 0x08, 0, "a file name in the gzip header")
        self.assertEqual(self.raw[4:8], b"\0\0\0\0", "a time stamp in the gzip header")

    @unittest.skipUnless(shutil.which("man"), "man is not installed")
    def test_reads_without_warnings(self):
        r = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", self.page], env=ENV,
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr, "")
        self.assertIn("--modules", r.stdout.replace("\u2010", "-"))


def complete(*words):
    """What the completion offers for the last of `words` (the word being typed)."""
    script = 'source "$1"; shift; COMP_WORDS=(quillmar "$@"); COMP_CWORD=$#; _quillmar; ' \
             'printf "%s\\n" "${COMPREPLY[@]}"'
    r = subprocess.run(["bash", "-c", script, "bash", COMPLETION] + list(words), env=ENV,
                       check=True, capture_output=True, text=True, cwd=tempfile.gettempdir())
    return [w for w in r.stdout.split("\n") if w]


class CompletionTest(unittest.TestCase):
    def test_offers_every_option_of_the_help(self):
        offered = complete("-") + complete("/N")
        for term in help_terms():
            if term == "-platform":  # Qt's options are Qt's, not offered
                continue
            self.assertIn(term, offered)

    def test_values_and_words(self):
        cases = [
            (["--l"], ["--list", "--lang"]),
            (["--lang", ""], ["de", "en"]),
            (["--list", "--lang", "d"], ["de"]),
            (["--copies", "X.DLL", "--drives", "f"], ["fixed"]),
            (["/n"], ["/NO3D"]),
        ]
        for words, expected in cases:
            self.assertEqual(sorted(complete(*words)), sorted(expected), words)

    def test_files_after_the_end_of_options(self):
        with tempfile.TemporaryDirectory() as d:
            open(os.path.join(d, "--listing.txt"), "w").close()
            self.assertEqual(complete("--", os.path.join(d, "--l")),
                             [os.path.join(d, "--listing.txt")])
            self.assertEqual(complete(os.path.join(d, "--l")), [os.path.join(d, "--listing.txt")])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
