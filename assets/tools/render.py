"""Fills SVG templates and renders them to PNG with rsvg-convert.

Work files live in the build tree only. A picture whose SVG text and size are the same as in the
previous run, and whose PNG is still there, is not rendered again, so editing one source only
re-renders what it changes.
"""
import os
import string
import subprocess
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class Job:
    path: str  # output path relative to the resources folder
    svg: str  # complete SVG document
    width: int  # output size in pixels
    height: int


class Templates:
    """SVG templates of the svg/ folder, filled with string.Template placeholders ($name)."""

    def __init__(self, folder: Path):
        self.folder = folder
        self._cache = {}

    def fill(self, name: str, **values) -> str:
        if name not in self._cache:
            self._cache[name] = string.Template((self.folder / name).read_text(encoding="utf-8"))
        return self._cache[name].substitute({k: str(v) for k, v in values.items()})


def document(width: float, height: float, body: str, view=None) -> str:
    """A standalone SVG document of the given size around `body`; `view` is its viewBox
    (x, y, width, height), by default the size itself."""
    box = " ".join(str(v) for v in (view or (0, 0, width, height)))
    return ('<svg xmlns="http://www.w3.org/2000/svg" '
            f'width="{width}" height="{height}" viewBox="{box}">{body}</svg>')


def _render(job: Job, out_root: Path, work_root: Path) -> bool:
    out = out_root / job.path
    source = work_root / (job.path + ".svg")
    key = f"<!-- {job.width}x{job.height} -->\n{job.svg}"
    if out.exists() and source.exists() and source.read_text(encoding="utf-8") == key:
        return False
    source.parent.mkdir(parents=True, exist_ok=True)
    out.parent.mkdir(parents=True, exist_ok=True)
    source.write_text(key, encoding="utf-8")
    subprocess.run(["rsvg-convert", "--width", str(job.width), "--height", str(job.height),
                    "--format", "png", "--output", str(out), str(source)], check=True)
    return True


def render_all(jobs, out_root: Path, work_root: Path) -> int:
    """Renders every job, several rsvg-convert processes at a time; returns how many ran."""
    with ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
        return sum(pool.map(lambda job: _render(job, out_root, work_root), jobs))
