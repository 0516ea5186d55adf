#include "quests/TutorialDialog.h"

TutorialDialog::TutorialDialog() : Dialog(false, "ui_tutorial") {}
TutorialDialog::~TutorialDialog() = default;

void TutorialDialog::Open() { Dialog::Open(); }
int TutorialDialog::OnButton(const engLayoutRequest& event) {
    (void)event;
    return 0;
}
int TutorialDialog::Update(float dt) {
    clickDelay -= dt;
    return Dialog::Update(dt);
}
bool TutorialDialog::OnInput(int kind, int x, int y) { return Dialog::OnInput(kind, x, y); }
int TutorialDialog::Hide() { return Dialog::Hide(); }
void TutorialDialog::ShowStep() {}
void TutorialDialog::CompleteStep() {}
