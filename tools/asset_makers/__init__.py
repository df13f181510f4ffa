"""The makers of the committed assets (art, tune, screenshot) and of the data file the build assembles."""
