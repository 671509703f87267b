/*
 * Ties the form's components and its handler to the names that a description uses. formClass()
 * publishes them in one table, and FormCreate, found through that table by its name, opens up the
 * tree.
 */
#include "unit1.h"

TForm1 *Form1 = nullptr;

const FormClass &TForm1::formClass() const
{
    // Built on the first call and shared by all later ones, so the returned reference stays valid.
    // The entries are pointers to members, not to components, which lets one table serve any
    // instance of the form. The compiler does not compare a string with the member beside it:
    // after renaming either, check the pair by hand.
    static const FormClass published = FormClass("TForm1")
        .field("PageControl1", &TForm1::PageControl1)
        .field("TabSheet1", &TForm1::TabSheet1)
        .field("TabSheet2", &TForm1::TabSheet2)
        .field("Label1", &TForm1::Label1)
        .field("Edit1", &TForm1::Edit1)
        .field("Label2", &TForm1::Label2)
        .field("ComboBox1", &TForm1::ComboBox1)
        .field("Label3", &TForm1::Label3)
        .field("Edit2", &TForm1::Edit2)
        .field("UpDown1", &TForm1::UpDown1)
        .field("Label4", &TForm1::Label4)
        .field("ComboBox2", &TForm1::ComboBox2)
        .field("Label5", &TForm1::Label5)
        .field("Edit3", &TForm1::Edit3)
        .field("GroupBox1", &TForm1::GroupBox1)
        .field("RadioButton1", &TForm1::RadioButton1)
        .field("RadioButton2", &TForm1::RadioButton2)
        .field("RadioButton3", &TForm1::RadioButton3)
        .field("RadioButton4", &TForm1::RadioButton4)
        .field("RadioGroup1", &TForm1::RadioGroup1)
        .field("CheckBox1", &TForm1::CheckBox1)
        .field("CheckBox2", &TForm1::CheckBox2)
        .field("TrackBar", &TForm1::TrackBar)
        .field("Label6", &TForm1::Label6)
        .field("TreeView1", &TForm1::TreeView1)
        .field("Memo1", &TForm1::Memo1)
        .field("Label7", &TForm1::Label7)
        .field("Label8", &TForm1::Label8)
        .field("StatusBar1", &TForm1::StatusBar1)
        .field("ImageList1", &TForm1::ImageList1)
        .field("Label9", &TForm1::Label9)
        .field("Label10", &TForm1::Label10)
        .field("Label11", &TForm1::Label11)
        .handler("FormCreate", &TForm1::FormCreate);
    return published;
}

void TForm1::FormCreate(TObject *Sender)
{
    (void)Sender;
    // TreeView1 must already point to its component when this handler runs.
    TreeView1->FullExpand();
}
