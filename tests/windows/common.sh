# What the Windows test scripts share (sourced): a work folder removed at the end, with the
# programs they started in the background stopped, and a free loopback port.
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
