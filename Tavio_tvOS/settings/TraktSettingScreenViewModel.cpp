/*
 * Only constructs and destroys the Trakt screen's model; its members are set up by their own
 * initialisers.
 */
#include "Tavio_tvOS/settings/TraktSettingScreenViewModel.h"

namespace tavio {

TraktSettingScreenViewModel::TraktSettingScreenViewModel(QObject *parent) : QObject(parent) {}

TraktSettingScreenViewModel::~TraktSettingScreenViewModel() = default;

} // namespace tavio
