"""Developer tools: the commands at this level, checks, asset and fixture makers, shared Python."""
