"""Greeter: welcomes each player who joins, and offers "greet" to other plugins.

The host starts this file as the plugin's worker and talks to it over
standard input and output; the checker only needs the file to be present.
"""


def greet(player: str) -> dict:
    return {"text": f"Welcome, {player}!"}


if __name__ == "__main__":
    import sys

    for line in sys.stdin:
        name = line.strip()
        if name:
            print(greet(name)["text"], flush=True)
