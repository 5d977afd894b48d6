#pragma once

#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardController.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/input/HotkeyManager.h"
#include "Vorlune/input/ScriptedKeyGrabber.h"
#include "Vorlune/input/ShortcutRecorder.h"

#include <QKeyEvent>

namespace vorlune::app::test {

// The Board wired to the global shortcuts as the program wires it: the popovers
// record with the shortcuts, and the hotkey manager listens to what they store.
// The grabber stands in for the X server: `grabber.refusal` is another program
// holding every combination.
class BoardShortcutsTest : public BoardTest {
protected:
    void TearDown() override
    {
        controller.reset();
        hotkeys.reset();
        shortcuts.reset();
        BoardTest::TearDown();
    }

    void openBoard()
    {
        shortcuts = std::make_unique<GlobalShortcuts>(*settings, &grabber);
        hotkeys = std::make_unique<HotkeyManager>(HotkeyManager::Services{*settings, state->catalog(), *shortcuts, SwitchActions::of(*state)}, nullptr);
        controller = std::make_unique<BoardController>(services(), fakes.displays);
        controller->setShortcuts(shortcuts.get());
        hotkeys->openBoard = [this] { controller->open(); };
        hotkeys->closeBoard = [this] { controller->close(); };
        hotkeys->isBoardVisible = [this] { return controller->isVisible(); };
        hotkeys->start();
        settle();
        controller->open();
    }

    BoardSurface &surface() const { return *controller->surfaces().first(); }

    // A key pressed while the widget has the keyboard, passed up to its parents
    // until one takes it, as the application does.
    static void press(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(widget, &event);
    }

    // Records through the keys a user presses: Space starts, then the combination.
    static void recordKeys(ShortcutRecorder &recorder, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        press(&recorder, Qt::Key_Space);
        press(&recorder, key, modifiers);
    }

    vorlune::test::ScriptedKeyGrabber grabber;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::unique_ptr<HotkeyManager> hotkeys;
    std::unique_ptr<BoardController> controller;
};

} // namespace vorlune::app::test
