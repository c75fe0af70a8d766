#pragma once

#include "platform/Application.h"

#include <QSize>
#include <QWidget>

class QScrollArea;
class TWindowFrame;

// The base of every window class. A window is described by data: a Qt
// Designer .ui file in resources/ named after the window's module (Unit1.ui
// for TForm1), compiled by AUTOUIC into Ui::TFormN. The description holds the
// window's outer size (its geometry, whose x and y stay 0: uic reads only
// the size of a window's own geometry), caption, font, colour and every
// control: class, object name, geometry, caption, tab order, and the
// <connections> that bind each button's clicked() to the form's handler by
// name (declared under <slots>). It may use our own control classes through
// <customwidgets> (e.g. TButton from platform/Button.h, TEdit from
// platform/Edit.h), or any other widget class with its header. Texts may
// hold @TONVELK_SHORT_VERSION@, which the build fills in (src/CMakeLists.txt).
//
// Window properties Qt has no name for are dynamic properties in the .ui
// (<property name="..." stdset="0">):
//   Position  "poDesigned" (the default): the window opens at Left, Top,
//             or just far enough from there to lie wholly on the screen.
//             "poScreenCenter": PlaceForShow centres it on its first show
//             and keeps it where it was left afterwards.
//   Left, Top the designed position of the window's outer frame, its one
//             position in the description.
//   Color     "clBtnFace" (the default) or "clWindow".
// A control's own text colour in the description is kept readable on the
// window colour (see KeepTextReadable).
//
// A derived form's constructor:
//   TForm1::TForm1(QWidget *parent) : TForm(parent)
//   {
//       ui.setupUi(this);   // or: setupUi(this) when it inherits Ui::TForm1
//       FinishForm();       // scaling, scrolling, look, size, icon
//       ...                 // anything of its own
//   }
// Controls created by setupUi stay valid after FinishForm, which moves them
// onto a scrollable canvas inside the window.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    // Where the description places the window.
    enum class TPosition { poDesigned, poScreenCenter };
    TPosition Position() const { return position; }

    // The outer size stored in the description.
    QSize DesignedSize() const { return designedSize; }
    // The area the controls reach into the client area, after scaling.
    QSize ControlExtent() const;

    // The outer size the window opens at: the stored outer size, scaled
    // with the controls when the text height is not 13 pixels.
    QSize OpeningSize() const;

protected:
    // The common finishing of a window built by setupUi(this):
    //  - sets the window font at its pixel size for the screen's density,
    //  - scales every control's position and size by the actual text height
    //    over 13 when that is not 13, and sizes labels to their captions,
    //  - puts the controls on a canvas in a scroll area, so they never move
    //    or stretch and a window smaller than they need shows scroll bars,
    //  - applies the colour, the designed position and the outer size,
    //  - sets the window icon.
    // The window's outer size is the stored one, scaled like the controls.
    // The client area is that less the window frame, once the frame is known
    // (never, without a window manager), but always large enough to hold the
    // controls: a frame thicker than the one the window was laid out for
    // (client-side decorations on Wayland) makes the window larger instead.
    // Moved to a screen of another density, the window scales its font,
    // controls and size again; a size the user gave it is kept otherwise.
    void FinishForm();

    // Before a show of a secondary window: moves a "poScreenCenter" window to
    // where the placement rules put it (Placement::FirstShowPosition, then
    // LaterShowPosition, then OnScreen), relative to the active window. A
    // designed window stays where it is.
    void PlaceForShow();

    // Before a show of a secondary window: makes it the main form's own
    // (TApplication::BelongToMainForm).
    void BelongToMainForm() { TApplication::BelongToMainForm(this); }

    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Each control keeps the geometry its description gives it, so that it
    // can be scaled again for another text height, and the text colour it
    // gives it, if any.
    static constexpr char DesignGeometry[] = "DesignGeometry";
    static constexpr char DesignTextColor[] = "DesignTextColor";

    // The window's description and its look (Form.cpp), its scaling with
    // the text (FormScaling.cpp), its placement (FormPlacement.cpp) and its
    // following a screen of another density (FormScreen.cpp).
    void ApplyFont();
    void MoveControlsOntoCanvas();
    void LayOutControls();
    void ApplyColor();
    void KeepTextReadable();
    void ApplyPlacement();
    void FollowScreen();

    QScrollArea* scroller = nullptr;
    QWidget* canvas = nullptr;
    TWindowFrame* frame = nullptr;
    QSize designedSize;
    TPosition position = TPosition::poDesigned;
    bool shownBefore = false;
    int designPointSize = 0;
    int textHeight = 0;
};
