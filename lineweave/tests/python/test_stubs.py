"""The type stub installed beside the module: where type checkers look for it, that it matches
the module, and that mypy uses it to catch misspelt option words."""
import ast
import inspect
import pathlib
import subprocess
import sys
import textwrap

import pytest

import lineweave

OPTIONS = ["colormode", "hierarchical", "mode", "filter_speckle", "color_precision",
           "layer_difference", "corner_threshold", "length_threshold", "max_iterations",
           "splice_threshold", "path_precision"]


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
    classes = [node for node in tree.body if isinstance(node, ast.ClassDef)]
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


GOOD = """\
import lineweave
svg: str = lineweave.convert_pixels_to_svg([(0, 0, 0, 255)], (1, 1), colormode="binary",
    hierarchical="cutout", mode="polygon", filter_speckle=2, color_precision=8,
    layer_difference=0, corner_threshold=30, length_threshold=2, max_iterations=3,
    splice_threshold=90, path_precision=None)
text: str = lineweave.convert_raw_image_to_svg(bytearray(b"P1 1 1 1"), "pbm", mode="none")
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
