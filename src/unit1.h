// The main form: the personnel card and the structure of the enterprise.
#pragma once

#include "form.h"

#include "controls/buttons.h"
#include "controls/combo_box.h"
#include "controls/edit.h"
#include "controls/memo.h"
#include "controls/group_box.h"
#include "controls/image_list.h"
#include "controls/label.h"
#include "controls/page_control.h"
#include "controls/status_bar.h"
#include "controls/track_bar.h"
#include "controls/tree_view.h"
#include "controls/up_down.h"

// Holds one pointer for each control on the form, all null at first, and reports its own form
// class through a virtual method. Construction only hands the owner to the base, so a new object
// has no controls to use until the pointers are filled in.
class TForm1 : public TForm {
public:
    TPageControl *PageControl1 = nullptr;
    TTabSheet *TabSheet1 = nullptr;
    TTabSheet *TabSheet2 = nullptr;
    TLabel *Label1 = nullptr;
    TEdit *Edit1 = nullptr;
    TLabel *Label2 = nullptr;
    TComboBox *ComboBox1 = nullptr;
    TLabel *Label3 = nullptr;
    TEdit *Edit2 = nullptr;
    TUpDown *UpDown1 = nullptr;
    TLabel *Label4 = nullptr;
    TComboBox *ComboBox2 = nullptr;
    TLabel *Label5 = nullptr;
    TEdit *Edit3 = nullptr;
    TGroupBox *GroupBox1 = nullptr;
    TRadioButton *RadioButton1 = nullptr;
    TRadioButton *RadioButton2 = nullptr;
    TRadioButton *RadioButton3 = nullptr;
    TRadioButton *RadioButton4 = nullptr;
    TRadioGroup *RadioGroup1 = nullptr;
    TCheckBox *CheckBox1 = nullptr;
    TCheckBox *CheckBox2 = nullptr;
    TTrackBar *TrackBar = nullptr;
    TLabel *Label6 = nullptr;
    TTreeView *TreeView1 = nullptr;
    TMemo *Memo1 = nullptr;
    TLabel *Label7 = nullptr;
    TLabel *Label8 = nullptr;
    TStatusBar *StatusBar1 = nullptr;
    TImageList *ImageList1 = nullptr;
    TLabel *Label9 = nullptr;
    TLabel *Label10 = nullptr;
    TLabel *Label11 = nullptr;

    void FormCreate(TObject *Sender);

    // The TForm constructor finishes before the null initializers above run, so a control pointer
    // stored during it would be reset to null.
    explicit TForm1(TComponent *Owner) : TForm(Owner) {}
    // A call made from inside the TForm constructor does not reach this override, since the object
    // is not yet a TForm1.
    const FormClass &formClass() const override;
};

// Declares one pointer shared by every file that includes this header.
extern TForm1 *Form1;
