#pragma once

#include <QPointer>
#include <QWidget>

namespace vireo {

// A layer over the whole window that nothing beneath it can be reached
// through: it takes every pointer input and, while shown, the keyboard focus
// too (Enter on a button beneath must not act); the focus goes back where it
// was when the layer hides. It follows the window's size. What it paints and
// what a click on it means are its subclass's.
class InputShield : public QWidget {
    Q_OBJECT

public:
    explicit InputShield(QWidget* window);
    ~InputShield() override;

    // Shows the layer over everything and takes the focus; hides it and
    // gives the focus back.
    void cover(bool covered);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // A press on the layer (after it was swallowed).
    virtual void pressed() {}

private:
    QPointer<QWidget> m_focusBefore;
};

}  // namespace vireo
