/*
 * Enters the control classes in the class registry, and separately has the controls that bring
 * accessible interfaces of their own register them, each class supplying its own.
 */
#include "standard_controls.h"

#include "buttons.h"
#include "class_registry.h"
#include "combo_box.h"
#include "edit.h"
#include "group_box.h"
#include "image_list.h"
#include "label.h"
#include "line_edit.h"
#include "memo.h"
#include "page_control.h"
#include "status_bar.h"
#include "track_bar.h"
#include "tree_view.h"
#include "up_down.h"

// TStatusPanel has no entry: a panel is not made by class name but by its bar's collection, in
// TStatusPanels::addItem, which needs the bar to pass on.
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
    LineEdit::registerAccessibility();
}
