#pragma once
// Every widget of the window, for code that uses many of them.

#include "widgets/Palette.h"
#include "widgets/EmbeddedFonts.h"
#include "widgets/CustomLookAndFeel.h"
#include "widgets/RotaryKnobQw.h"
#include "widgets/RotaryKnobSmall.h"
#include "widgets/SliderTarnwick.h"
#include "widgets/ToggleBitmapSwitch.h"
#include "widgets/ModeDial.h"
#include "widgets/TriangleButton.h"
#include "widgets/LabelButton.h"
#include "widgets/LightIndicator.h"
#include "widgets/RoundedPanel.h"
#include "widgets/ModalOverlay.h"
#include "widgets/InputDialog.h"
#include "widgets/AboutDialog.h"
