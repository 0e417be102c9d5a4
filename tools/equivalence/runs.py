"""Running quillon on one case and keeping everything the run left behind.

A case is a name, the command-line arguments and the files laid into an
empty directory before the run (relative names, possibly with folders).
A result is the exit status, the bytes printed on standard output and on
standard error, and every file in the directory after the run: its
relative name, its permission bits and its bytes. The absolute path of the
run directory is replaced by RUN_DIR_MARK wherever it appears, so that two
runs in two directories can be compared byte for byte.
"""

import hashlib
import json
import os
import resource
import shutil
import subprocess
import tempfile

RUN_DIR_MARK = b"@RUN_DIR@"
TIMEOUT_STATUS = "timeout"


class Case:
    """One run: its name, its arguments and the files laid out before it."""

    def __init__(self, name, args, files):
        self.name = name
        self.args = list(args)
        self.files = dict(files)  # relative name -> bytes


def lay_out(directory, files):
    """Writes the case's files into directory."""
    for name, data in files.items():
        path = os.path.join(directory, name)
        if name.endswith("/"):
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def collect(directory):
    """Every file under directory: relative name -> (mode bits, bytes)."""
    found = {}
    for root, dirs, names in os.walk(directory):
        dirs.sort()
        for name in sorted(names) + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, directory)
            st = os.lstat(path)
            if os.path.islink(path):
                found[rel] = ("link", os.readlink(path).encode())
            else:
                with open(path, "rb") as f:
                    found[rel] = (oct(st.st_mode & 0o7777), f.read())
        # Empty folders are part of what a run leaves too.
        for d in dirs:
            path = os.path.join(root, d)
            if not os.path.islink(path) and not os.listdir(path):
                found[os.path.relpath(path, directory) + "/"] = ("dir", b"")
    return found


def limit_file_size(limit):
    """Returns a child set-up that holds every file the run writes below limit bytes."""
    def apply():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def run_case(binary, case, timeout=120, file_limit=256 << 20, scratch=None):
    """Runs binary on case in a fresh directory and returns its result (a dict)."""
    directory = tempfile.mkdtemp(prefix="quillon-eq-", dir=scratch)
    try:
        lay_out(directory, case.files)
        # SIGXFSZ stays ignored (restore_signals=False), so that a write past
        # the limit fails with an error the assembler reports.
        try:
            p = subprocess.run([binary] + case.args, cwd=directory, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                               restore_signals=False, preexec_fn=limit_file_size(file_limit))
            status, out, err = p.returncode, p.stdout, p.stderr
        except subprocess.TimeoutExpired as e:
            status, out, err = TIMEOUT_STATUS, e.stdout or b"", e.stderr or b""
        mark = directory.encode()
        files = {name: (mode, data.replace(mark, RUN_DIR_MARK))
                 for name, (mode, data) in collect(directory).items()}
        return {"status": status, "stdout": out.replace(mark, RUN_DIR_MARK),
                "stderr": err.replace(mark, RUN_DIR_MARK), "files": files}
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def safe_name(name):
    """A relative path for a case name: its '/'-separated parts, each made a safe file name."""
    parts = ["".join(c if c.isalnum() or c in "-_.+" else "_" for c in part)
             for part in name.split("/")]
    return "/".join(p if p not in ("", ".", "..") else "_" + p for p in parts)


def save_result(directory, case, result):
    """Writes a case's result under directory/<case>: meta.json, stdout, stderr, files/."""
    where = os.path.join(directory, safe_name(case.name))
    shutil.rmtree(where, ignore_errors=True)
    os.makedirs(os.path.join(where, "files"))
    meta = {"name": case.name, "args": case.args, "status": result["status"],
            "files": {name: {"mode": mode, "size": len(data),
                             "sha256": hashlib.sha256(data).hexdigest()}
                      for name, (mode, data) in sorted(result["files"].items())}}
    with open(os.path.join(where, "meta.json"), "w") as f:
        json.dump(meta, f, indent=1, sort_keys=True)
    for stream in ("stdout", "stderr"):
        with open(os.path.join(where, stream), "wb") as f:
            f.write(result[stream])
    for name, (mode, data) in result["files"].items():
        if mode == "dir":
            continue
        path = os.path.join(where, "files", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def load_result(where):
    """Reads back what save_result wrote: (meta, result)."""
    with open(os.path.join(where, "meta.json")) as f:
        meta = json.load(f)
    result = {"status": meta["status"], "files": {}}
    for stream in ("stdout", "stderr"):
        with open(os.path.join(where, stream), "rb") as f:
            result[stream] = f.read()
    for name, info in meta["files"].items():
        data = b""
        if info["mode"] != "dir":
            with open(os.path.join(where, "files", name), "rb") as f:
                data = f.read()
        result["files"][name] = (info["mode"], data)
    return meta, result


def first_difference(a, b):
    """The offset of the first byte in which a and b differ (or the shorter length)."""
    n = min(len(a), len(b))
    for i in range(n):
        if a[i] != b[i]:
            return i
    return n


def show_bytes(data, at, width=40):
    """A short printable excerpt of data around offset at."""
    piece = data[max(0, at - width // 2):at + width // 2]
    return repr(piece)


def describe_bytes(what, a, b):
    """One line naming where two byte strings part, with both excerpts."""
    at = first_difference(a, b)
    return ("%s: %d bytes against %d, first difference at offset %d: %s against %s"
            % (what, len(a), len(b), at, show_bytes(a, at), show_bytes(b, at)))


def differences(old, new):
    """Every difference between two results, one line each (empty when identical)."""
    found = []
    if old["status"] != new["status"]:
        found.append("exit status: %s against %s" % (old["status"], new["status"]))
    for stream in ("stdout", "stderr"):
        if old[stream] != new[stream]:
            found.append(describe_bytes(stream, old[stream], new[stream]))
    for name in sorted(set(old["files"]) | set(new["files"])):
        if name not in new["files"]:
            found.append("file %s: left by the old run only" % name)
        elif name not in old["files"]:
            found.append("file %s: left by the new run only" % name)
        else:
            (old_mode, old_data), (new_mode, new_data) = old["files"][name], new["files"][name]
            if old_mode != new_mode:
                found.append("file %s: mode %s against %s" % (name, old_mode, new_mode))
            if old_data != new_data:
                found.append(describe_bytes("file " + name, old_data, new_data))
    return found


def save_case(directory, case):
    """Writes a case's inputs and arguments under directory, to run it again by hand."""
    os.makedirs(directory, exist_ok=True)
    lay_out(os.path.join(directory, "input"), case.files)
    with open(os.path.join(directory, "args.json"), "w") as f:
        json.dump({"name": case.name, "args": case.args}, f, indent=1)
