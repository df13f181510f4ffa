"""What the whole program costs: start-up, memory, each screen's share of a core, a first play."""
