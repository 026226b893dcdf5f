"""Imported first by every bench: puts tests/integration, whose desktop and recording helpers the
benches share with the integration tests, on the import path."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "integration"))
