#include "communication_service/service/service_entry.h"

int main(int argc, char** argv) { return tavrel::communication_service::CommunicationServiceMain(argc, argv); }
