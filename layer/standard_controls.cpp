/*
 * Holds two separate lists: one function adds control classes to ClassRegistry, the other calls
 * the static accessibility hooks of four classes. Neither calls the other, so a caller that wants
 * both must call both.
 */
#include "standard_controls.h"

#include "class_registry.h"
#include "controls/buttons.h"
#include "controls/combo_box.h"
#include "controls/edit.h"
#include "controls/memo.h"
#include "controls/group_box.h"
#include "controls/image_list.h"
#include "controls/label.h"
#include "controls/line_edit.h"
#include "controls/page_control.h"
#include "controls/status_bar.h"
#include "controls/track_bar.h"
#include "controls/tree_view.h"
#include "controls/up_down.h"

// Each class is given as a template argument, so a further control needs its header included above
// as well as a line here.
void registerStandardControls()
{
    ClassRegistry::add<TPageControl>();
    ClassRegistry::add<TTabSheet>();
    ClassRegistry::add<TStatusBar>();
    ClassRegistry::add<TLabel>();
    ClassRegistry::add<TEdit>();
    ClassRegistry::add<TMemo>();
    ClassRegistry::add<TComboBox>();
    ClassRegistry::add<TUpDown>();
    ClassRegistry::add<TGroupBox>();
    ClassRegistry::add<TRadioGroup>();
    ClassRegistry::add<TRadioButton>();
    ClassRegistry::add<TCheckBox>();
    ClassRegistry::add<TTrackBar>();
    ClassRegistry::add<TTreeView>();
    ClassRegistry::add<TImageList>();
}

void registerAccessibleControls()
{
    TPageControl::registerAccessibility();
    TStatusBar::registerAccessibility();
    TUpDown::registerAccessibility();
    // Unlike the three classes before it, LineEdit is not among those added to ClassRegistry
    // above.
    LineEdit::registerAccessibility();
}
