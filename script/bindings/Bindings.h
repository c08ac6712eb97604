#pragma once
// One registration function per bound host class (script/bindings/Bind<Class>.cpp). Each is
// called once, from RegisterBindingTable.
void BindSceneObject();
void BindComponent();
void BindTransform();
void BindTime();
void BindLog();
void BindApp();
void BindEventData();
void BindUiValueTypes();
void BindUi();
void BindFlow();
void BindJsonMapper();
void BindProtoStreams();
void BindUserheartV2();
void BindCNetwork();
void BindCSDKCallBack();
void BindDevice();
void BindUiControls();
