"""The image formats and their words are defined once, by the intake's table kFormats
(lineweave/src/decode/decode.cpp); the lists written by hand elsewhere are held to it: the fuzz
corpus script's format numbers, the stub's docstrings and the README's list."""
import ast
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[3]

ROW = re.compile(r'\{Format::(\w+),\s*"([^"]*)",\s*\w+,\s*\w+,\s*\w+,\s*(\w+)\}')


def format_enum():
    """The enumerators of decode::Format in order: a format's number is its place here."""
    text = (ROOT / "lineweave/src/decode/decode.hpp").read_text()
    body = re.search(r"enum class Format : std::uint8_t \{([^}]*)\}", text).group(1)
    return [name.strip() for name in body.split(",") if name.strip()]


def format_rows():
    """(format, words, has a decoder) of each row of kFormats, in the table's order."""
    text = (ROOT / "lineweave/src/decode/decode.cpp").read_text()
    table = text[text.index("constexpr FormatRow kFormats[] = {"):]
    table = table[:table.index("\n};")]
    return [(name, words.split(), decoder != "no_decoder")
            for name, words, decoder in ROW.findall(table)]


def decodable_words():
    return {word for _, words, decodes in format_rows() if decodes for word in words}


def test_the_table_is_read_whole():
    rows = format_rows()
    assert sorted(name for name, _, _ in rows) == sorted(format_enum())
    words = [word for _, row_words, _ in rows for word in row_words]
    assert all(re.fullmatch(r"[a-z]+", word) for word in words)
    assert len(words) == len(set(words))
    # The README names AVIF as recognised and refused.
    assert [name for name, _, decodes in rows if not decodes] == ["Avif"]


def test_fuzz_corpus_script_numbers_every_word_as_the_format_enum_does():
    tree = ast.parse((ROOT / "fuzz/make_decode_corpus.py").read_text())
    [numbers] = [ast.literal_eval(node.value) for node in tree.body
                 if isinstance(node, ast.Assign) and ast.unparse(node.targets[0]) == "FORMATS"]
    enum = format_enum()
    assert numbers == {word: enum.index(name)
                       for name, words, _ in format_rows() for word in words}


def test_stub_lists_the_words_of_every_format_with_a_decoder():
    stub = (ROOT / "lineweave/src/python/lineweave-stubs/__init__.pyi").read_text()
    docs = {node.name: ast.get_docstring(node) for node in ast.parse(stub).body
            if isinstance(node, ast.FunctionDef)}
    for function, parameter in (("convert_image_to_svg_py", "image_path"),
                                ("convert_raw_image_to_svg", "img_format")):
        # The parameter's entry: its line and the indented ones after it.
        entry = re.search(rf"^{parameter}: .*?(?=^\S|\Z)", docs[function], re.M | re.S)
        listed = re.search(r"in any case: ((?:\w+,\s+)+\w+)", entry.group(0)).group(1)
        listed = re.split(r",\s+", listed)
        assert len(listed) == len(set(listed)), function
        assert set(listed) == decodable_words(), function


def test_readme_lists_each_format_with_its_words():
    text = " ".join((ROOT / "README.md").read_text().split())
    listing = text[text.index("Formats and words: "):]
    listing = listing[:listing.index(". ")]
    # "PNG (png)", "GIF (gif, first frame)", "DDS (dds: uncompressed, ...)": the words lead the
    # brackets, notes follow them.
    groups = re.findall(r"(\w+) \(([^)]*)\)", listing)
    listed = {}
    for name, inside in groups:
        items = inside.split(":")[0].split(", ")
        listed[name.lower()] = sorted(item for item in items if re.fullmatch(r"[a-z]+", item))
    assert listed == {name.lower(): sorted(words)
                      for name, words, decodes in format_rows() if decodes}
