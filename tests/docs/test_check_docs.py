#!/usr/bin/env python3
"""The page checker finds each kind of broken link, and passes over what is not a link."""

import os
import sys
import tempfile
import unittest

# The test runs from the source tree, which it leaves as it found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_docs  # noqa: E402


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as file:
        file.write(text)


class CheckDocsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        write(self.root, "docs/shot.png", "")
        write(self.root, "scripts/run.sh", "")
        write(self.root, "docs/manual.md",
              "# Manual\n\n## The folder form: `unpack` and `pack`\n\n## Import options: `--fit` and `--dither`\n\n"
              "## Tool windows\n\n## Tool windows\n\n![A shot](shot.png)\n")

    def tearDown(self):
        self.folder.cleanup()

    def faults_of(self, readme):
        write(self.root, "README.md", readme)
        return check_docs.faults(self.root)

    def test_links_that_lead_somewhere_pass(self):
        self.assertEqual(self.faults_of(
            "# Editor\n\n## Set-up\n\n"
            "![Shot](docs/shot.png) [run](scripts/run.sh) [docs](docs) [up](#set-up)\n"
            "[folder](docs/manual.md#the-folder-form-unpack-and-pack), "
            "[options](docs/manual.md#import-options---fit-and---dither),\n"
            "[second of two alike](docs/manual.md#tool-windows-1), [a link\nover two lines](docs/manual.md)\n"
            "[web](https://example.invalid/none) [mail](mailto:a@example.invalid)\n"
            "`[not a link](nowhere.md)`\n\n```\n[not a link](nowhere.md)\n```\n"), [])

    def test_each_broken_link_is_named(self):
        self.assertEqual(self.faults_of(
            "# Editor\n\n"
            "![Gone](docs/gone.png)\n"
            "[page](docs/nothing.md)\n"
            "[anchor](docs/manual.md#no-such-heading)\n"
            "[here](#nor-here)\n"
            "[third of two alike](docs/manual.md#tool-windows-2)\n"
            "[picture from the wrong folder](shot.png)\n"), [
            "README.md: (docs/gone.png): no such file",
            "README.md: (docs/nothing.md): no such file",
            "README.md: (docs/manual.md#no-such-heading): no heading #no-such-heading in manual.md",
            "README.md: (#nor-here): no heading #nor-here in README.md",
            "README.md: (docs/manual.md#tool-windows-2): no heading #tool-windows-2 in manual.md",
            "README.md: (shot.png): no such file",
        ])

    def test_a_script_must_write_where_a_page_shows(self):
        write(self.root, "scripts/screenshot.sh", "output=${1:-docs/shot.png}\nother=${2:-docs/elsewhere.png}\n")
        write(self.root, "scripts/example.py", 'out = root / "docs" / "example.png"\n')
        self.assertEqual(self.faults_of("# Editor\n"), [
            "scripts/example.py: writes docs/example.png, which no page shows",
            "scripts/screenshot.sh: writes docs/elsewhere.png, which no page shows",
        ])

    def test_a_missing_front_page_is_a_fault(self):
        self.assertEqual(check_docs.faults(self.root), ["README.md: missing"])


if __name__ == "__main__":
    unittest.main()
