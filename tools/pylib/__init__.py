"""Python shared by the tools and benchmarks that is not part of the end-to-end harness."""
