"""Fixtures of the documents' example tests: the list of examples, and the
trees the examples are tried in."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pytest_shared  # noqa: E402

test_timeout = pytest_shared.time_limit(240)
