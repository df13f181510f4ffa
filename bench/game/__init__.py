"""The game's pace and key latency in the real program."""
