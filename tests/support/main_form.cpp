/*
 * Creates the form through Application and wraps it in a pointer whose deleter also resets Form1
 * if it refers to that form.
 */
#include "main_form.h"

#include "program.h"

#include <QTest>

void MainFormDeleter::operator()(TForm1 *form) const
{
    if (Form1 == form)
        Form1 = nullptr;
    delete form;
}

MainFormPtr createMainForm()
{
    TForm1 *form = nullptr;
    Application->CreateForm<TForm1>(form);
    return MainFormPtr(form);
}

MainFormPtr showMainForm()
{
    MainFormPtr form = createMainForm();
    form->show();
    QWidget *window = form->widget();
    window->activateWindow();
    // A time-out only warns; the caller still gets the form.
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the main form's window did not become active");
    return form;
}
