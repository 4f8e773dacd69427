#!/usr/bin/env python3
"""Checks that includes keep the layers apart.

- Direction: a source folder includes only the folders below it (ALLOWED), tests/<folder> what
  <folder> may include and <folder> itself.
- System libraries: outside platform/ only the C and C++ standard libraries and Qt Core, Gui and
  Widgets are included (pdf/reader calls zlib directly); tests and benchmarks may use referee libraries.
- app/model holds no widgets.
- Every source folder another folder's code includes is named in the includer's CMake DEPS.

Prints each offence as file:line: include, and exits 1 when there is one. Folders that don't
exist yet are skipped.
"""
import os
import re
import sys

# The project's root; another may be given to check a different tree.
ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else \
    os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PDF = ["pdf/reader", "pdf/copy", "pdf/stamp"]
ENGINE = ["platform/", *PDF, "recognition"]
CORE = ["core/reading", "core/export", "core/samples"]
COMPONENTS = ["otherapps", "baseline", "updatebanner"]

# What each source folder may include besides itself; the longest matching key applies.
ALLOWED = {
    "platform/base": [],
    "platform/": ["platform/"],
    "pdf/reader": ["platform/"],
    "pdf/copy": ["platform/", "pdf/reader"],
    "pdf/stamp": ["platform/", "pdf/reader", "pdf/copy"],
    "recognition": ["platform/"],
    "core/reading": ENGINE,
    "core/export": [*ENGINE, "core/reading"],
    "core/samples": [*ENGINE, "core/reading"],
    "otherapps": ["platform/"],
    "baseline": ["platform/"],
    "updatebanner": ["platform/", "baseline"],
    "app/i18n": [],
    "app/model": [*ENGINE, *CORE, "otherapps", "app/i18n"],
    "app/screens": [*ENGINE, *CORE, *COMPONENTS, "app/i18n", "app/model"],
    "app/shell": [*ENGINE, *CORE, *COMPONENTS, "app/i18n", "app/model", "app/screens"],
}
# Sources that sit on top of everything and only include.
ON_TOP = ["bench", "tests/support"]

# System libraries a folder outside platform/ may call directly.
SYSTEM_ALLOWED = {"pdf/reader": ["zlib.h"]}
QT_FREE = ["QtCore", "QtGui", "QtWidgets"]

CXX_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
exception execution expected filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
stop_token streambuf string string_view syncstream system_error thread tuple type_traits
typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h
stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")


def qt_include_root():
    for root in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6",
                 "/usr/include/qt6"):
        if os.path.isdir(os.path.join(root, "QtCore")):
            return root
    return None


QT_ROOT = qt_include_root()


def qt_module(header):
    """The Qt module a header belongs to, or None when it is not Qt's."""
    if "/" in header:
        first = header.split("/", 1)[0]
        return first if first.startswith("Qt") else None
    if not re.match(r"^Q[A-Za-z0-9]+$", header) and not header.startswith("qt"):
        return None
    if QT_ROOT:
        for module in sorted(os.listdir(QT_ROOT)):
            if os.path.exists(os.path.join(QT_ROOT, module, header)):
                return module
        return None
    return "QtCore"  # without Qt's headers at hand, trust the name


def folder_of(path):
    """The source folder holding a project file (a key of ALLOWED, or a folder of platform/), or
    None. Files in a sub-folder belong to the folder above."""
    d = os.path.dirname(path)
    while d:
        if d in ALLOWED or (d.startswith("platform/") and d.count("/") == 1):
            return d
        d = os.path.dirname(d)
    return None


def allowed_targets(folder):
    best = max((k for k in ALLOWED if folder == k or (k.endswith("/") and folder.startswith(k))),
               key=len)
    return ALLOWED[best]


def may_include(folder, target):
    if target == folder:
        return True
    return any(target == a or (a.endswith("/") and target.startswith(a))
               for a in allowed_targets(folder))


def cmake_deps():
    """Source folder -> (its alias, the Quirewell:: names its DEPS list)."""
    out = {}
    for path in sources("CMakeLists.txt"):
        folder = folder_of(path)
        if folder is None or os.path.dirname(path) != folder:
            continue
        text = open(os.path.join(ROOT, path), encoding="utf-8").read()
        m = re.search(r"qw_add_library\(\s*\S+\s+ALIAS\s+(\S+)(.*?)\)", text, re.S)
        if m:
            out[folder] = (m.group(1), set(re.findall(r"Quirewell::\w+", m.group(2))))
    return out


def sources(only=None):
    for top in ("platform", "pdf", "recognition", "core", "app", "otherapps", "baseline",
                "updatebanner", "tests", "bench"):
        base = os.path.join(ROOT, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = [d for d in dirnames if not d.startswith(".")]
            for name in sorted(filenames):
                if name == only if only else name.endswith(SOURCE_EXT):
                    yield os.path.relpath(os.path.join(dirpath, name), ROOT)


def check():
    problems = []
    deps = cmake_deps()
    for path in sources():
        in_tests = path.startswith("tests/")
        owner_path = path[len("tests/"):] if in_tests else path
        folder = folder_of(owner_path)
        on_top = any(path.startswith(p + "/") for p in ON_TOP)
        for number, line in enumerate(open(os.path.join(ROOT, path), encoding="utf-8",
                                           errors="replace"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quoted, header = m.group(1) == '"', m.group(2)
            spelled = f'"{header}"' if quoted else f"<{header}>"
            where = f"{path}:{number}: #include {spelled}"
            if quoted:
                if on_top or header.startswith("tests/") or "/" not in header:
                    continue
                target = folder_of(header)
                if target is None or folder is None:
                    continue
                if not may_include(folder, target):
                    problems.append(f"{where}: {folder}/ may not include {target}/")
                elif not in_tests and target != folder and folder in deps:
                    alias = deps.get(target, (None,))[0]
                    if alias and alias not in deps[folder][1]:
                        problems.append(f"{where}: {folder}/CMakeLists.txt does not list {alias}")
                continue
            module = qt_module(header)
            if folder == "app/model" and module == "QtWidgets":
                problems.append(f"{where}: app/model holds no widgets")
                continue
            if in_tests or on_top or folder is None or folder.startswith("platform/"):
                continue
            if header in CXX_HEADERS or module in QT_FREE:
                continue
            if header in SYSTEM_ALLOWED.get(folder, []):
                continue
            problems.append(f"{where}: only platform/ includes a system library's headers")
    return problems


def main():
    problems = check()
    for p in problems:
        print(p)
    if problems:
        print(f"check_includes: {len(problems)} include(s) break the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
