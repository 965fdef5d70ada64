"""zengeo: from a drawing to a geometry file and back.

`zengeo import plan.dxf -o geo.xml` reads a CAD drawing (DXF, by layer) or a plan exported by
`zengeo preview` (SVG) into a geometry file; `zengeo check` validates the input files against their
schemas and runs zensim's check of the set-up; `zengeo preview geo.xml -o plan.svg` draws the plan
with its captions, ids and problems.
"""
