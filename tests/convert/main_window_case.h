#pragma once
// A case with the real main window, set up as its start-up leaves it (the list column,
// the bitrates, 96 kbps chosen), with scripted draws for the run's names.

#include "convert/bitrate_choice.h"
#include "convert_fixtures.h"
#include "ui/main_window.h"
#include "ui/media_player.h"
#include "ui/results_window.h"

namespace convertfixtures {

struct MainWindowCase : ConversionCase {
    MainWindow form{app.context};

    void SetUp() override {
        ConversionCase::SetUp();
        drawEvenly();
        form.sourceList->setCaption(QStringLiteral("FLAC File(s)"));
        form.bitrateBox->addItems(convert::bitrateEntries());
        form.bitrateBox->setCurrentText(QStringLiteral("96 kbps"));
    }
    // The player lets go of its file before the case's folders go.
    void TearDown() override {
        if (form.resultsWindowLoaded())
            form.resultsWindow().player->setSource(QString());
        ConversionCase::TearDown();
    }
};

} // namespace convertfixtures
