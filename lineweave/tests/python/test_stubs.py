"""The type stub installed beside the module: where type checkers look for it, that it matches
the module, and that mypy uses it to catch misspelt option words."""
import ast
import inspect
import pathlib
import re
import subprocess
import sys
import textwrap

import pytest

import lineweave

ROOT = pathlib.Path(__file__).resolve().parents[3]


def option_table():
    """(name, converter, words) of each entry of the binding's option table, kOptionParameters,
    in its order: the converter is the to_* function that reads the argument (utf8, u64, i32,
    u32, f64), the words those that the entry compares the text with."""
    text = (ROOT / "lineweave/src/python/args.hpp").read_text()
    table = text[text.index("kOptionParameters{{"):]
    table = table[:table.index("}};")]
    parts = re.split(r'\{"(\w+)",', table)[1:]
    return [(name, re.search(r"\bto_(\w+)\(v\)", body).group(1), re.findall(r'"(\w+)"', body))
            for name, body in zip(parts[::2], parts[1::2])]


OPTIONS = [name for name, _, _ in option_table()]


def installed_stub():
    # PEP 561: a stub-only package named <module>-stubs in the same folder as the module.
    return pathlib.Path(lineweave.__file__).parent / "lineweave-stubs" / "__init__.pyi"


def stub_tree():
    return ast.parse(installed_stub().read_text())


def test_stub_is_installed_beside_the_module():
    assert installed_stub().is_file()


def test_stub_declares_what_the_module_has():
    tree = stub_tree()
    functions = {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}
    assert list(functions) == lineweave.__all__
    for name, node in functions.items():
        stub_parameters = [a.arg for a in node.args.args]
        assert stub_parameters == list(inspect.signature(getattr(lineweave, name)).parameters)
        required = len(stub_parameters) - len(node.args.defaults)
        assert required == sum(
            p.default is inspect.Parameter.empty
            for p in inspect.signature(getattr(lineweave, name)).parameters.values())
    classes = [node for node in tree.body
               if isinstance(node, ast.ClassDef) and not node.name.startswith("_")]
    assert [c.name for c in classes] == ["FatalInternalError"]
    assert [ast.unparse(b) for b in classes[0].bases] == ["BaseException"]
    assert ast.get_docstring(classes[0])
    assert issubclass(lineweave.FatalInternalError, BaseException)


def documented_entries(doc):
    """name -> text of each "name: ..." entry of a docstring (continuation lines indented)."""
    entries, current = {}, None
    for line in doc.splitlines():
        head = line.split(": ", 1)[0]
        if not line.startswith(" ") and ": " in line and head.isidentifier():
            current = head
            entries[current] = line
        elif current and line.startswith(" "):
            entries[current] += " " + line.strip()
        else:
            current = None
    return entries


def test_every_function_documents_every_parameter_and_each_option_default():
    for node in stub_tree().body:
        if not isinstance(node, ast.FunctionDef):
            continue
        entries = documented_entries(ast.get_docstring(node))
        assert list(entries) == [a.arg for a in node.args.args], node.name
        for option in OPTIONS:
            assert "default" in entries[option], (node.name, option)


def test_option_table_is_read_whole():
    # The table the module's signatures are made from, as the module shows it.
    assert OPTIONS == list(inspect.signature(lineweave.convert_pixels_to_svg).parameters)[2:]
    assert [(name, words) for name, _, words in option_table() if words] == [
        ("colormode", ["binary"]), ("hierarchical", ["cutout"]), ("mode", ["none", "polygon"])]


# The stub's type of an option read by each converter of the table (words: a Literal alias).
NUMBER_TYPES = {"u64": "SupportsIndex | None", "i32": "SupportsIndex | None",
                "u32": "SupportsIndex | None", "f64": "float | None"}


def test_stub_options_follow_the_option_table_and_read_alike_in_every_function():
    tree = stub_tree()
    aliases = {node.targets[0].id: [e.value for e in node.value.slice.elts]
               for node in tree.body
               if isinstance(node, ast.Assign) and ast.unparse(node.value).startswith("Literal")}
    texts = {}
    for node in tree.body:
        if not isinstance(node, ast.FunctionDef):
            continue
        options = node.args.args[-len(OPTIONS):]
        entries = documented_entries(ast.get_docstring(node))
        for argument, (name, converter, words) in zip(options, option_table()):
            assert argument.arg == name, node.name
            annotation = ast.unparse(argument.annotation)
            if converter == "utf8":
                alias, none = annotation.split(" | ")
                assert none == "None", (node.name, name)
                # The words the table tells apart, and the default word that any other text
                # means; each of them documented.
                assert set(words) < set(aliases[alias]), (name, aliases[alias])
                assert len(aliases[alias]) == len(words) + 1, (name, aliases[alias])
                for word in aliases[alias]:
                    assert f'"{word}"' in entries[name], (node.name, name, word)
            else:
                assert annotation == NUMBER_TYPES[converter], (node.name, name)
        texts[node.name] = [entries[name] for name in OPTIONS]
    # Written once a function: the three must not drift apart.
    assert len(texts) == 3
    first, *others = texts.values()
    for other in others:
        assert other == first


GOOD = """\
import numpy as np
import lineweave
svg: str = lineweave.convert_pixels_to_svg([(0, 0, 0, 255)], (1, 1), colormode="binary",
    hierarchical="cutout", mode="polygon", filter_speckle=2, color_precision=8,
    layer_difference=0, corner_threshold=30, length_threshold=2, max_iterations=3,
    splice_threshold=90, path_precision=None)
text: str = lineweave.convert_raw_image_to_svg(bytearray(b"P1 1 1 1"), "pbm", mode="none")
# Every kind of img_bytes that works at run time (mypy before 3.12 knows no buffer protocol of
# numpy arrays).
pbm = b"P1 1 1 1"
for data in (pbm, bytearray(pbm), memoryview(pbm), list(pbm), tuple(pbm)):
    lineweave.convert_raw_image_to_svg(data)
lineweave.convert_raw_image_to_svg(np.frombuffer(pbm, dtype=np.uint8))
lineweave.convert_raw_image_to_svg(np.zeros(8, dtype=np.uint8))
lineweave.convert_image_to_svg_py("in.png", "out.svg", colormode="color", mode="spline")
try:
    pass
except (Exception, lineweave.FatalInternalError):
    pass
"""

# Each script holds one mistake that mypy must report, on the line given.
BAD = {
    "misspelt_mode": ('import lineweave\n'
                      'pixels = [(0, 0, 0, 255)]\n'
                      'svg = lineweave.convert_pixels_to_svg(pixels, (1, 1), mode="polygons")\n'
                      'print(svg)\n', 3, "mode"),
    "capitalised_colormode": ('import lineweave\n'
                              'lineweave.convert_raw_image_to_svg(b"", colormode="Binary")\n',
                              2, "colormode"),
    "british_hierarchy": ('import lineweave\n'
                          'lineweave.convert_image_to_svg_py("a.png", "a.svg", '
                          'hierarchical="cut-out")\n', 2, "hierarchical"),
    "float_speckle": ('import lineweave\n'
                      'lineweave.convert_pixels_to_svg([], (0, 0), filter_speckle=2.5)\n',
                      2, "filter_speckle"),
    "text_as_bytes": ('import lineweave\n'
                      'lineweave.convert_raw_image_to_svg(img_bytes="P1 1 1 1")\n',
                      2, "img_bytes"),
    "words_as_bytes": ('import lineweave\n'
                       'words = ["P1", "1", "1", "1"]\n'
                       'lineweave.convert_raw_image_to_svg(img_bytes=words)\n', 3, "img_bytes"),
}


def run_mypy(folder):
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--no-incremental", "--strict", "--no-error-summary",
         "--cache-dir", str(folder / ".mypy_cache"), "."],
        cwd=folder, capture_output=True, text=True, timeout=600)


def test_mypy_accepts_correct_calls_and_reports_each_misspelt_word(tmp_path):
    # Run outside the checkout, so that mypy finds the installed module and its stub only.
    (tmp_path / "good.py").write_text(GOOD)
    for name, (source, _, _) in BAD.items():
        (tmp_path / f"{name}.py").write_text(source)
    result = run_mypy(tmp_path)
    errors = [line for line in result.stdout.splitlines() if ": error: " in line]
    assert result.returncode == 1, result.stdout + result.stderr
    assert not [e for e in errors if e.startswith("good.py")], result.stdout
    for name, (_, line, argument) in BAD.items():
        mine = [e for e in errors if e.startswith(f"{name}.py:")]
        assert len(mine) == 1, (name, result.stdout)
        assert mine[0].startswith(f"{name}.py:{line}:"), mine
        assert f'"{argument}"' in mine[0], mine


def test_mypy_passes_a_correct_script(tmp_path):
    (tmp_path / "good.py").write_text(GOOD)
    result = run_mypy(tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr
