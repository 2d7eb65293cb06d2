#pragma once
// The main window: the list of connected instruments, the five address lines
// with their alignment buttons, and the read and write of the address header.
//
// The handlers are split over four files by concern:
//   FormLydranoAdresse.cpp           start-up, device list, keys, closing
//   FormLydranoAdresse_Transfer.cpp  read, write, Cancel, HID_Empfang, Checkin
//   FormLydranoAdresse_Format.cpp    Left, Indented, Center, Right, empty, QVT
//   FormLydranoAdresse_File.cpp      open and save a header file
// State shared between the handlers lives at namespace level below, one copy
// for the process, so that tests can reach it.

#include "hid/protocol/Commands.h"
#include "address/AddressLine.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
namespace Ui { class TLydrano; }
class ElasticForm;

namespace FormLydranoAdresse {

inline constexpr int BufSize = 1025;           // SendBuf and RecvBuf, indices 0 to 1024
using lydrano::protocol::CMD_READ_ADDRESS;
using lydrano::protocol::CMD_WRITE_ADDRESS;

class TLydrano;

extern TLydrano* Lydrano;                     // the main window
extern QString SelectedDevice;                // display name chosen in the device list; empty when none
extern bool FirstActivation;                  // the first activation after showing is still to be handled
extern std::array<uint8_t, BufSize> SendBuf;  // outgoing payload of a command
extern std::array<uint8_t, BufSize> RecvBuf;  // copy of the last response frame
extern AddrLineSet AddrLines;                 // working copy of the five lines
extern bool ResponseReady;                    // a response frame has been copied into RecvBuf
extern bool CancelRequested;                  // the user asked to stop a transfer
extern int32_t ResponseCommand;               // command word of the frame Checkin examined last

// Asks the user for the path of a header file to open or to save; an empty
// path when the user cancels. Starts as chooseHeaderFileByDialog, the file
// dialog of the platform (askForFile); tests put their own choice here.
enum class HeaderFileDialog { Open, Save };
using HeaderFileChooser = std::function<QString(QWidget* parent, HeaderFileDialog purpose)>;
extern HeaderFileChooser ChooseHeaderFile;
QString chooseHeaderFileByDialog(QWidget* parent, HeaderFileDialog purpose);
// The folder of the header file opened or saved last in this run; empty at
// first. The dialog starts there, else in the user's documents folder
// (headerFileStartFolder).
extern QString HeaderFileFolder;
QString headerFileStartFolder();

// Puts the unit-level state back to its start values (zero or empty, and the
// file dialog as the header-file chooser). For tests. Lydrano is left alone:
// it belongs to whoever created the window.
void resetUnitState();

class TLydrano : public QWidget {
    Q_OBJECT
public:
    // When the window's controls are made. `InShowingWait` is the start-up's
    // choice: the window is made at once, its controls in the first pass of
    // FormShow's 500 ms wait, which is otherwise spent waiting; the window is
    // not visible before the wait ends, so nothing can tell. That takes their
    // making, about 0.25 s in the guest benchmark on xcb, out of the start to
    // the window shown. controls() makes them at once wherever they are asked
    // for earlier.
    enum class Build { Now, InShowingWait };
    explicit TLydrano(QWidget* parent = nullptr, Build build = Build::Now);
    ~TLydrano() override;

    // Shows the window the way the message loop does at start-up: FormShow
    // runs first (with its 500 ms wait), then the window becomes visible,
    // centred, and is activated.
    void showMainWindow();

    // Start-up, device list, keys, closing.
    void FormShow(QObject* Sender);
    void FormActivate(QObject* Sender);
    void FormClose(QObject* Sender);
    void Update_HID(QObject* Sender);
    void ListBox1Click(QObject* Sender);
    void HIDError(QObject* Sender);
    void FormKeyDown(QObject* Sender, int key, Qt::KeyboardModifiers modifiers);
    void SpeedButtonExitClick(QObject* Sender);
    void MSecDelay(uint16_t ms);

    // Address transfer.
    void Adresse_lesenClick(QObject* Sender);
    void Adresse_schreibenClick(QObject* Sender);
    void ButtonAbbruchClick(QObject* Sender);
    void HID_Empfang(QObject* Sender);
    bool Checkin();

    // Address line formatting.
    void LinksbuendigClick(QObject* Sender);
    void EingeruecktClick(QObject* Sender);
    void ZentriertClick(QObject* Sender);
    void RechtsbuendigClick(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);

    // Header file: "Open header..." (Ctrl+O) puts the five lines of a file
    // into the edits, "Save header..." (Ctrl+S) writes the edits into one.
    void OpenHeaderExecute(QObject* Sender);
    void SaveHeaderExecute(QObject* Sender);

    // The controls, by the names of the window layout (Adresse1, ListBox1, Status, ...).
    Ui::TLydrano* controls()
    {
        makeControls();
        return ui_.get();
    }

    // Scales the controls and their fonts with the window (not visible).
    ElasticForm* ElasticForm1 = nullptr;

    // The two header-file actions, in the context menu of GroupBox4 and
    // with their keys active in the whole window.
    QAction* OpenHeader = nullptr;
    QAction* SaveHeader = nullptr;

protected:
    bool event(QEvent* event) override;           // activation -> FormActivate
    void keyPressEvent(QKeyEvent* event) override; // -> FormKeyDown
    void closeEvent(QCloseEvent* event) override;  // -> FormClose
    void focusInEvent(QFocusEvent* event) override; // activation with no control focused -> Adresse1

private:
    // Makes the controls, their fonts, pictures and scaling, and wires them
    // to the handlers; once (later calls return at once).
    void makeControls();
    bool controlsMade_ = false;

    // Connects the formatting and transfer controls to their handlers and puts
    // the typing limit on the address edits (FormLydranoAdresse_Format.cpp).
    void wireControls();
    void wireTransfer(); // the transfer buttons (FormLydranoAdresse_Transfer.cpp)
    // Connects the device list and the exit button (FormLydranoAdresse.cpp).
    void wireWindowControls();
    // Makes the header-file actions (FormLydranoAdresse_File.cpp).
    void wireHeaderFile();

    // Adresse1 to Adresse5, and their whole texts as Windows-1252 bytes.
    std::array<QLineEdit*, AddrLineCount> addressEdits() const;
    AddrLineTexts editTexts() const;

    std::unique_ptr<Ui::TLydrano> ui_;
};

} // namespace FormLydranoAdresse
