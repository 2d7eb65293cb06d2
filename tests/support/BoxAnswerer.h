#pragma once
// Finds the message boxes the windows show (modal dialogs and ownerless
// boxes alike, as top-level widgets), records what each one said and answers
// it with its only button, from a timer, so a test can run an operation that
// waits for OK.
//
//   BoxAnswerer boxes;
//   window->controls()->Zentriert->click();    // returns after the boxes
//   QCOMPARE(boxes.texts(), QStringList{...});

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace lydrano::testing {

class BoxAnswerer : public QObject {
public:
    struct Box {
        QString text;
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;   // button texts
        bool hasParent = false;
        Qt::WindowModality modality = Qt::NonModal;
    };

    BoxAnswerer();

    // Runs while a box is open, before it is answered; may use the windows.
    std::function<void(QMessageBox*)> beforeAnswer;
    // When false, boxes are recorded but left open.
    bool answer = true;

    const QList<Box>& boxes() const { return boxes_; }
    QStringList texts() const;
    void clear() { boxes_.clear(); }

private:
    void scan();
    QTimer timer_;
    QList<Box> boxes_;
};

} // namespace lydrano::testing
