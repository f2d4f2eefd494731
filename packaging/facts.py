"""Product facts for the installers: the compiled configuration as
pavo-product-facts prints it, plus the packaging wording of product.txt."""
import json
import os
import string
import subprocess

PACKAGING_DIR = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(PACKAGING_DIR)


def load(build_dir):
    tool = os.path.join(build_dir, "packaging", "pavo-product-facts")
    facts = json.loads(subprocess.run([tool], check=True, capture_output=True, text=True).stdout)
    with open(os.path.join(PACKAGING_DIR, "product.txt"), encoding="utf-8") as wording:
        for line in wording:
            line = line.strip()
            if line and not line.startswith("#"):
                key, _, value = line.partition("=")
                facts[key] = value
    licence = os.path.join(SOURCE_DIR, "LICENSE")
    if os.path.exists(licence):
        with open(licence, encoding="utf-8") as text:
            facts["license_text"] = text.read().strip()
    facts["release_date"] = release_date()
    return facts


def release_date():
    """The day of the commit being packaged, so that two builds of one
    commit produce the same files."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch:
        result = subprocess.run(["git", "-C", SOURCE_DIR, "log", "-1", "--format=%ct"],
                                capture_output=True, text=True)
        epoch = result.stdout.strip() or "0"
    return int(epoch)


def render(template_path, values):
    with open(template_path, encoding="utf-8") as template:
        return string.Template(template.read()).substitute(values)
