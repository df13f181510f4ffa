"""Fuzz targets for every reader of outside bytes, and the script that seeds their corpora."""
