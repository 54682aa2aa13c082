#!/usr/bin/env python3
"""Fills src/l10n/vireo_ca.ts from src/l10n/catalan*.tsv (Spanish source <TAB> Catalan)
and marks every Spanish entry as its own translation. Texts with a count
(tr() with %n) take their forms from src/l10n/plurals.tsv:
source <TAB> Spanish singular|plural <TAB> Catalan singular|plural.
Run after lupdate."""
import pathlib
import xml.etree.ElementTree as ET

root = pathlib.Path(__file__).resolve().parent.parent / "src" / "l10n"
table = {}
# One table per area of the interface, so that people adding screens at the
# same time do not edit the same file.
for tsv in sorted(root.glob("catalan*.tsv")):
    for line in tsv.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            source, catalan = line.split("\t")
            table[source] = catalan

plurals = {}
plural_table = root / "plurals.tsv"
if plural_table.exists():
    for line in plural_table.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            source, spanish, catalan = line.split("\t")
            plurals[source] = {"es": spanish.split("|"), "ca": catalan.split("|")}

for name, language in (("vireo_ca.ts", "ca"), ("vireo_es.ts", "es")):
    path = root / name
    tree = ET.parse(path)
    tree.getroot().set("language", language)
    tree.getroot().set("sourcelanguage", "es")
    for message in tree.getroot().iter("message"):
        source = message.find("source").text
        translation = message.find("translation")
        if message.get("numerus") == "yes":
            forms = plurals.get(source, {}).get(language)
            if forms is None:
                continue
            for child in list(translation):
                translation.remove(child)
            translation.text = None
            for form in forms:
                ET.SubElement(translation, "numerusform").text = form
            translation.attrib.pop("type", None)
            continue
        text = source if language == "es" else table.get(source)
        if text is None:
            continue
        translation.text = text
        translation.attrib.pop("type", None)
    tree.write(path, encoding="utf-8", xml_declaration=True)
