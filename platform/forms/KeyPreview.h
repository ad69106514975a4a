#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace forms {

// Lets a window see every key pressed in it before its controls do (the form's key preview).
// The handler gets the key and the control with the focus, and returns true to discard the key.
class KeyPreview : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(QKeyEvent* key, QWidget* focus)>;
    KeyPreview(QWidget* window, Handler handler);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    Handler handler_;
    // Each key reaches the handler once: not again as the key press after its shortcut override,
    // nor on its way up to the parents of a control that ignored it.
    const QEvent* lastEvent_ = nullptr;
    QEvent::Type lastType_ = QEvent::None;
    const QObject* lastEventNext_ = nullptr;
    QKeyCombination overridden_;
    bool overridePending_ = false;
    bool overrideDiscarded_ = false;
};

// True for Ctrl+C, Ctrl+V or Ctrl+X with no other modifier.
bool isClipboardKey(const QKeyEvent* key);

}  // namespace forms
