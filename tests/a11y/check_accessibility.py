#!/usr/bin/python3
"""Reads the program's window the way a screen reader does, over AT-SPI, and checks roles,
names, states and values on both pages before and after a few key presses.

Usage: check_accessibility.py PROGRAM CLOSE_WINDOW   (run inside an X server and a session bus with the
accessibility bus up; see run_accessibility_test.sh)."""

import subprocess
import sys
import time

import pyatspi

from checks import check, close_program, finish

PROGRAM = sys.argv[1]
CLOSE_WINDOW = sys.argv[2]


# Generous: it only bounds a hang, on a busy machine and in the sanitized build too.
def wait_for(predicate, what, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            value = predicate()
            if value:
                return value
        except Exception:  # the tree changes while we read it
            pass
        time.sleep(0.1)
    check(False, what)
    return None


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Project1":
            return app
    return None


def find(root, role, name=None):
    for acc in walk(root):
        if acc.getRoleName() == role and (name is None or acc.name == name):
            return acc
    return None


def states(acc):
    # The live states, not the ones the client library cached from earlier events.
    acc.clearCache()
    return set(acc.getState().getStates())


def text_of(acc):
    acc.clearCache()
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def value_of(acc):
    acc.clearCache()
    v = acc.queryValue()
    return (v.currentValue, v.minimumValue, v.maximumValue)


# The program handles the keys in the order the X server delivers them, before any that
# come later; what they change is read with wait_for, since the accessibility bus tells of it
# on its own time.
def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def focused(app):
    for acc in walk(app):
        if pyatspi.STATE_FOCUSED in states(acc):
            return acc
    return None


def main():
    proc = subprocess.Popen([PROGRAM])
    try:
        app = wait_for(find_app, "the program appears on the accessibility bus")
        if app is None:
            return
        frame = wait_for(lambda: find(app, "frame", "Form1") or find(app, "filler", "Form1"), "a window named Form1")
        tabs = wait_for(lambda: find(app, "page tab list"), "a page tab list")
        if tabs is None:
            return
        # Each part is read when it is there: the person page's widgets, for one, are made
        # after the window's first paint, and the bus tells of them on its own time.
        def tab_names():
            return [tabs.getChildAtIndex(i).name for i in range(tabs.childCount)
                    if tabs.getChildAtIndex(i).getRoleName() == "page tab"]
        expected_tabs = ["Человек", "Предприятие"]
        if not wait_for(lambda: tab_names() == expected_tabs, f"page tabs are {', '.join(expected_tabs)}"):
            print("page tabs:", tab_names())
        enterprise = wait_for(lambda: find(tabs, "page tab", "Предприятие"), "a page tab Предприятие")
        wait_for(lambda: pyatspi.STATE_SELECTED in states(enterprise), "the enterprise page is the open one")
        wait_for(lambda: pyatspi.STATE_FOCUSED in states(enterprise), "the tab row has the focus at start")

        # Enterprise page.
        tree = wait_for(lambda: find(app, "tree", "Отделы") or find(app, "tree table", "Отделы"),
                        "the department tree is named Отделы")
        if tree is not None:
            def rows():
                return [a for a in walk(tree) if a.getRoleName() in ("tree item", "table cell") and a.name]
            nodes = ["Управляющий", "Директор", "Бухгалтер", "Производственный", "Конструктор",
                     "Инженер", "Программист", "Вспомогательный", "Повар", "Шофер"]
            if not wait_for(lambda: [r.name for r in rows()] == nodes, "ten nodes in stored order"):
                print("nodes:", [r.name for r in rows()])
            for r in rows():
                if r.name in ("Управляющий", "Производственный", "Вспомогательный"):
                    wait_for(lambda: pyatspi.STATE_EXPANDED in states(r), f"{r.name} is expanded")
            wait_for(lambda: pyatspi.STATE_SELECTED in states(rows()[0]), "Управляющий is selected")
        memo = wait_for(lambda: find(app, "text", "Сведения"), "a details box named Сведения")
        wait_for(lambda: text_of(memo) == "Memo1", "the details box holds Memo1")
        wait_for(lambda: pyatspi.STATE_MULTI_LINE in states(memo), "the details box is multi-line")
        wait_for(lambda: find(app, "status bar"), "a status bar")

        # Person page: present even while hidden, once the window has made the widgets that the
        # hidden page holds back (a tenth of a second after its first frame).
        for name in ("Ф.И.О.", "Телефон"):
            wait_for(lambda: find(app, "text", name), f"an edit field named {name}")
        for name in ("Образование", "Специальность"):
            wait_for(lambda: find(app, "combo box", name), f"a combo box named {name}")
        year = wait_for(lambda: find(app, "spin button", "Год рождения"), "a spin button Год рождения")
        wait_for(lambda: value_of(year) == (1980.0, 1900.0, 2007.0), "Год рождения at 1980 in 1900..2007")
        slider = wait_for(lambda: find(app, "slider", "Лояльность"), "a slider Лояльность")
        wait_for(lambda: value_of(slider) == (0.0, 0.0, 10.0), "Лояльность at 0 in 0..10")
        for name in ("Семейное положение", "Атрибуты"):
            wait_for(lambda: find(app, "panel", name) or find(app, "grouping", name), f"a grouping named {name}")
        widowed = wait_for(lambda: find(app, "radio button", "Вдовец/Вдова"), "a radio button Вдовец/Вдова")
        wait_for(lambda: pyatspi.STATE_CHECKED in states(widowed), "Вдовец/Вдова is checked")
        military = wait_for(lambda: find(app, "check box", "Военнообязанный"), "a check box Военнообязанный")
        wait_for(lambda: pyatspi.STATE_CHECKED in states(military), "Военнообязанный is checked")
        insurance = wait_for(lambda: find(app, "check box", "Страховка"), "a check box Страховка")
        wait_for(lambda: insurance is not None and pyatspi.STATE_CHECKED not in states(insurance), "Страховка is not checked")

        # Keys: Tab to the tree, collapse the first department.
        key("Tab")
        check(tree is not None and wait_for(lambda: pyatspi.STATE_FOCUSED in states(tree) or
                                            any(pyatspi.STATE_FOCUSED in states(a) for a in walk(tree)), "Tab moves to the tree"), "tree focused")
        key("Left")
        first = wait_for(lambda: find(tree, "tree item", "Управляющий") or find(tree, "table cell", "Управляющий"), "first node")
        wait_for(lambda: pyatspi.STATE_EXPANDED not in states(first), "Left collapses Управляющий")
        # Renaming a node in place: the new text is its name.
        key("F2")
        subprocess.run(["xdotool", "type", "--delay", "80", "Дирекция"], check=True)
        key("Return")
        wait_for(lambda: find(tree, "tree item", "Дирекция") or find(tree, "table cell", "Дирекция"),
                 "a renamed node is read with its new text")
        # Ctrl+Tab to the person page: the focus goes to the full-name field.
        key("ctrl+Tab")
        person = wait_for(lambda: find(tabs, "page tab", "Человек"), "a page tab Человек")
        wait_for(lambda: pyatspi.STATE_SELECTED in states(person), "Ctrl+Tab opens the person page")
        full_name = wait_for(lambda: find(app, "text", "Ф.И.О."), "an edit field named Ф.И.О.")
        if not wait_for(lambda: pyatspi.STATE_FOCUSED in states(full_name), "the focus is on Ф.И.О."):
            now = focused(app)
            print("focused:", now and (now.getRoleName(), now.name))
        # A completion in the education list.
        key("Tab")
        education = wait_for(lambda: find(app, "combo box", "Образование"), "a combo box named Образование")
        subprocess.run(["xdotool", "type", "--delay", "100", "н"], check=True)
        wait_for(lambda: text_of(find(education, "text")).lower() == "неполное высшее", "typing н completes Неполное высшее")
        # A spinner step.
        key("Tab")
        key("Up")
        wait_for(lambda: value_of(year)[0] == 1981.0, "Up steps the year to 1981")
        # The slider.
        for _ in range(6):
            key("Tab")
        wait_for(lambda: pyatspi.STATE_FOCUSED in states(slider), "Tab reaches the slider")
        key("End")
        wait_for(lambda: value_of(slider)[0] == 10.0, "End moves the slider to 10")
        close_program(proc, CLOSE_WINDOW)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(timeout=10)


main()
finish()
