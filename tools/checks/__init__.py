"""Long checks run by hand: valgrind, signals at random moments, the Debian package in a scratch root."""
