// What the commands need of the window: telling the operator something, changing the face of a
// channel's button, and saying what is known of the inputs. The window implements it; the
// commands decide when.
#pragma once

#include <QString>

class PanelView
{
public:
    virtual ~PanelView() = default;

    // A modal box with the text, the OK button only, no icon and the panel's title; returns
    // when the operator has pressed OK.
    virtual void inform(const QString &text) = 0;
    // Inside a fixed wait, before inform(text): the box is built ahead and what has changed on
    // the window is painted, so that the box can come as soon as the wait is over.
    virtual void prepareToInform(const QString &text) = 0;
    // The channel's face becomes its disabled-state image (the light one).
    virtual void showLightFace(int channelIndex) = 0;
    // The channel's face becomes its pressed-state image (the dark one).
    virtual void showDarkFace(int channelIndex) = 0;
    // The faces are painted with the inputs just read: each channel's input is what its face
    // shows (dark: set, light: clear).
    virtual void showInputsRead() = 0;
    // A refresh failed: no input is known, whatever the faces show.
    virtual void showInputsUnknown() = 0;
};
