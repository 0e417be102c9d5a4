"""Checks that every name a document writes in backticks still stands in
the tree: a path of a tracked file or folder, the name of a tracked file,
or text (each of its longer identifiers) found in a tracked source file.
Prints each name that is not found and exits 1 when there is one.

    python3 tools/check_names.py docs/architecture.md [MORE.md ...]
"""
import os
import re
import subprocess
import sys

# Shapes a name in backticks may take that are no reference to the tree:
# operand letters, options, numbers and byte values.
NOT_A_REFERENCE = re.compile(r"^(--?[a-z]|\$|0x|[0-9]|[^A-Za-z_]*$)")
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]{3,}")


def tracked_files(root):
    out = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True,
                         check=True).stdout
    return out.split()


def main(paths):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = tracked_files(root)
    basenames = {os.path.basename(f) for f in files}
    stems = {os.path.splitext(b)[0] for b in basenames}
    folders = {os.path.dirname(f) for f in files}
    text = []
    for f in files:
        if f.endswith(".md"):
            continue
        try:
            with open(os.path.join(root, f), encoding="utf-8", errors="replace") as handle:
                text.append(handle.read())
        except (IsADirectoryError, FileNotFoundError):
            pass
    corpus = "\n".join(text)
    missing = []
    for path in paths:
        with open(path, encoding="utf-8") as handle:
            names = sorted(set(re.findall(r"`([^`\n]+)`", handle.read())))
        for name in names:
            plain = name.rstrip("/")
            if NOT_A_REFERENCE.match(name) or plain in files or plain in folders:
                continue
            if plain in basenames or plain in stems or name in corpus:
                continue
            ids = IDENTIFIER.findall(name)
            if ids and all(i in corpus for i in ids):
                continue
            missing.append((path, name))
    for path, name in missing:
        print("%s: `%s` is not in the tree" % (path, name))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
