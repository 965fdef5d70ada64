"""Where crowding happened: the maximum density per grid cell and its level of service, and the
plan of a geometry for the figures that show them.

Density of a cell: persons whose centre lies in the cell, divided by the walkable area of the
cell, averaged over a sliding window of frames (WINDOW seconds by default); the map shows the
highest such value a cell reached. Levels of service are Fruin's walkway bands of area per person.
"""
import numpy as np

CELL = 1.0          # m, side of a cell (0.5 to 1 m)
WINDOW = 10.0       # s, length of the averaging window
MIN_WALKABLE = 0.25 # cells with less walkable area (share of the cell) are left blank

# Fruin's levels of service for walkways: area per person (m²) at or above the bound.
FRUIN_BANDS = (("A", 3.3), ("B", 2.3), ("C", 1.4), ("D", 0.9), ("E", 0.5), ("F", 0.0))
LOS_COLOURS = ("#1a9850", "#91cf60", "#d9ef8b", "#fee08b", "#fc8d59", "#d73027")


def fruin_text():
    """The bands as a sentence (persons per m² and m² per person)."""
    parts = []
    upper = None
    for letter, bound in FRUIN_BANDS:
        if upper is None:
            parts.append("%s: at least %.1f m²/person (below %.2f /m²)" % (letter, bound, 1 / bound))
        elif bound > 0:
            parts.append("%s: %.1f-%.1f m²/person (%.2f-%.2f /m²)" % (letter, bound, upper, 1 / upper, 1 / bound))
        else:
            parts.append("%s: below %.1f m²/person (above %.2f /m²)" % (letter, upper, 1 / upper))
        upper = bound
    return "Fruin's walkway levels of service, " + "; ".join(parts)


def level_of_service(density):
    """Band index (0 = A ... 5 = F) of densities (persons/m²); -1 for NaN."""
    density = np.asarray(density, float)
    out = np.full(density.shape, -1, int)
    ok = ~np.isnan(density)
    with np.errstate(divide="ignore"):
        area = np.where(density[ok] > 0, 1.0 / np.where(density[ok] > 0, density[ok], 1.0), np.inf)
    band = np.full(area.shape, len(FRUIN_BANDS) - 1, int)
    for i in range(len(FRUIN_BANDS) - 2, -1, -1):
        band = np.where(area >= FRUIN_BANDS[i][1], i, band)
    out[ok] = band
    return out


class Grid:
    """Cells of side `cell` over the bounds (x0, y0, x1, y1) of a geometry."""

    def __init__(self, bounds, cell=CELL, geo=None):
        if not 0.5 <= cell <= 1.0:
            raise ValueError("the cell side must be 0.5 to 1 m, not %g" % cell)
        x0, y0, x1, y1 = bounds
        self.cell = cell
        self.x0 = np.floor(x0 / cell) * cell
        self.y0 = np.floor(y0 / cell) * cell
        self.nx = max(1, int(np.ceil((x1 - self.x0) / cell - 1e-9)))
        self.ny = max(1, int(np.ceil((y1 - self.y0) / cell - 1e-9)))
        self.walkable = self._walkable(geo)

    @property
    def extent(self):
        return (self.x0, self.x0 + self.nx * self.cell, self.y0, self.y0 + self.ny * self.cell)

    def _walkable(self, geo, samples=6):
        """Walkable share of each cell, sampled on samples x samples points (1 without a geometry)."""
        if geo is None or not geo.subrooms:
            return np.ones((self.nx, self.ny))
        offsets = (np.arange(samples) + 0.5) / samples * self.cell
        ix, iy = np.meshgrid(np.arange(self.nx), np.arange(self.ny), indexing="ij")
        ox, oy = np.meshgrid(offsets, offsets, indexing="ij")
        xs = (self.x0 + ix[..., None, None] * self.cell + ox).reshape(-1)
        ys = (self.y0 + iy[..., None, None] * self.cell + oy).reshape(-1)
        inside = geo.inside(np.column_stack([xs, ys])).reshape(self.nx, self.ny, samples * samples)
        return inside.mean(axis=2)

    def counts(self, xy):
        """Persons per cell of one frame's positions (n, 2)."""
        if len(xy) == 0:
            return np.zeros((self.nx, self.ny))
        ix = np.floor((xy[:, 0] - self.x0) / self.cell).astype(int)
        iy = np.floor((xy[:, 1] - self.y0) / self.cell).astype(int)
        ok = (ix >= 0) & (ix < self.nx) & (iy >= 0) & (iy < self.ny)
        out = np.zeros((self.nx, self.ny))
        np.add.at(out, (ix[ok], iy[ok]), 1.0)
        return out


def bounds_of(geo=None, traj=None):
    """(x0, y0, x1, y1) of the geometry's subrooms, else of the trajectory's walls."""
    if geo is not None and geo.subrooms:
        pts = np.concatenate(list(geo.subrooms.values()))
    elif traj is not None and traj.walls:
        pts = np.array([p for w in traj.walls for p in w])
    else:
        raise ValueError("no geometry to lay a grid over")
    return (pts[:, 0].min(), pts[:, 1].min(), pts[:, 0].max(), pts[:, 1].max())


def max_density(traj, grid, window=WINDOW):
    """Highest window-averaged density of each cell over the run (persons/m², NaN where the cell
    is hardly walkable). A run shorter than the window is averaged over all its frames."""
    frames = len(traj.frames)
    if frames == 0:
        return np.full((grid.nx, grid.ny), np.nan)
    k = max(1, min(frames, int(round(window / traj.dt)) if traj.dt > 0 else 1))
    running = np.zeros((grid.nx, grid.ny))
    history = []
    best = np.zeros((grid.nx, grid.ny))
    for ids, xy, *_rest in traj.frames:
        c = grid.counts(xy)
        history.append(c)
        running += c
        if len(history) > k:
            running -= history.pop(0)
        if len(history) == k:
            best = np.maximum(best, running / k)
    area = grid.walkable * grid.cell * grid.cell
    with np.errstate(divide="ignore", invalid="ignore"):
        density = np.where(grid.walkable >= MIN_WALKABLE, best / area, np.nan)
    return density


def draw_plan(ax, geo, label_exits=True, label_rooms=False, fontsize=8):
    """The geometry on a matplotlib axis: walkable area, obstacles, walls, doors; exits in red
    with their captions outside the building."""
    from matplotlib.patches import Polygon

    for poly in geo.subrooms.values():
        ax.add_patch(Polygon(poly, closed=True, facecolor="#f7f7f4", edgecolor="none", zorder=0))
    for poly in geo.obstacles:
        ax.add_patch(Polygon(poly, closed=True, facecolor="#9a9a96", edgecolor="none", zorder=3))
    for p, q in geo.walls:
        ax.plot([p[0], q[0]], [p[1], q[1]], color="#222", linewidth=1.2, zorder=4, solid_capstyle="round")
    centre = np.array(bounds_of(geo)).reshape(2, 2).mean(axis=0)
    for door in geo.doors:
        if door.is_exit:
            ax.plot([door.p1[0], door.p2[0]], [door.p1[1], door.p2[1]], color="#d62728", linewidth=3, zorder=5)
            if label_exits:
                mid = (door.p1 + door.p2) / 2
                d = door.p2 - door.p1
                normal = np.array([-d[1], d[0]]) / max(np.linalg.norm(d), 1e-9)
                if np.dot(normal, mid - centre) < 0:
                    normal = -normal
                at = mid + normal * 0.6
                ax.annotate("%s (%.2f m)" % (door.caption, door.width), at, color="#d62728", fontsize=fontsize,
                            ha="left" if normal[0] > 0.5 else "right" if normal[0] < -0.5 else "center",
                            va="bottom" if normal[1] > 0.5 else "top" if normal[1] < -0.5 else "center",
                            zorder=6, annotation_clip=False)
        else:
            ax.plot([door.p1[0], door.p2[0]], [door.p1[1], door.p2[1]],
                    color="#e0a030" if door.kind == "transition" else "#7fb0d8", linewidth=1.5,
                    linestyle="--", zorder=5)
    if label_rooms:
        for (r, _s), poly in geo.subrooms.items():
            if r < len(geo.rooms):
                c = poly.mean(axis=0)
                ax.text(c[0], c[1], geo.rooms[r], fontsize=fontsize - 1, color="#555", ha="center", va="center",
                        zorder=2)
    x0, y0, x1, y1 = bounds_of(geo)
    pad = 0.08 * max(x1 - x0, y1 - y0, 1.0)
    ax.set_xlim(x0 - pad, x1 + pad)
    ax.set_ylim(y0 - pad, y1 + pad)
    ax.set_aspect("equal")
    ax.set_xlabel("x [m]")
    ax.set_ylabel("y [m]")


def plot_maps(path, geo, grid, density, title, window=WINDOW):
    """Two panels: the maximum density and its level of service (Fruin), saved as PNG."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.colors import BoundaryNorm, ListedColormap

    x0, x1, y0, y1 = grid.extent
    wide = (x1 - x0) >= (y1 - y0)
    fig, axes = plt.subplots(2 if wide else 1, 1 if wide else 2, figsize=(7, 6.5) if wide else (9, 4.5))
    ax = axes[0]
    draw_plan(ax, geo, label_exits=False)
    image = ax.imshow(density.T, origin="lower", extent=grid.extent, cmap="magma_r", vmin=0,
                      vmax=max(2.0, float(np.nanmax(density)) if np.isfinite(density).any() else 2.0),
                      zorder=1, interpolation="nearest")
    fig.colorbar(image, ax=ax, label="persons/m²", shrink=0.85)
    ax.set_title("Maximum density (%.1f m cells, %.0f s window)" % (grid.cell, window), fontsize=9)
    ax = axes[1]
    draw_plan(ax, geo, label_exits=False)
    los = level_of_service(density).astype(float)
    los[los < 0] = np.nan
    cmap = ListedColormap(LOS_COLOURS)
    image = ax.imshow(los.T, origin="lower", extent=grid.extent, cmap=cmap,
                      norm=BoundaryNorm(np.arange(-0.5, 6.5), cmap.N), zorder=1, interpolation="nearest")
    bar = fig.colorbar(image, ax=ax, ticks=range(6), shrink=0.85, label="level of service (Fruin)")
    bar.ax.set_yticklabels([b[0] for b in FRUIN_BANDS])
    ax.set_title("Level of service at the maximum density", fontsize=9)
    fig.suptitle(title, fontsize=10)
    fig.tight_layout()
    fig.savefig(path, dpi=80)
    plt.close(fig)
