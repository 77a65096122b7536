#pragma once
// Service containers run a service object and tell it when to stop. `ServiceContainerOSX` makes
// the service a launch job that lives exactly as long as its control file
// (<shared support folder>/<name>.txt): the service runs while the file exists, and stopping it
// (by itself, on SIGTERM or after an error) removes the file so that nobody starts it again
// until the file is created anew. `ServiceContainerSimple` is a plain in-memory stop flag.
//
//   ServiceContainerOSX container(std::make_unique<MyService>(), "TavrelCommunication");
//   return container.run();           // MyService::runInContainer polls container.isStopped()
//
// Main thread; the SIGTERM handler only records the request.

#include <memory>
#include <string>

namespace tavrel::service_library {

class IServiceContainer {
public:
  class IService {
  public:
    virtual ~IService() = default;
    virtual void runInContainer(IServiceContainer& container) = 0;
  };

  virtual ~IServiceContainer() = default;
  // Runs the service once; 0 when it returns.
  virtual int run() = 0;
  virtual void stop() = 0;
  virtual bool isStopped() = 0;
};

class ServiceContainerSimple : public IServiceContainer {
public:
  explicit ServiceContainerSimple(std::unique_ptr<IService> service);

  int run() override;
  void stop() override { stopped_ = true; }
  bool isStopped() override { return stopped_; }

private:
  std::unique_ptr<IService> service_;
  bool stopped_ = false;
};

class ServiceContainerOSX : public IServiceContainer {
public:
  // One live container per process: SIGTERM stops the latest one constructed.
  ServiceContainerOSX(std::unique_ptr<IService> service, std::string name);
  ~ServiceContainerOSX() override;
  ServiceContainerOSX(const ServiceContainerOSX&) = delete;
  ServiceContainerOSX& operator=(const ServiceContainerOSX&) = delete;

  // Installs the SIGTERM handling, runs the service and logs whether the control file is left.
  int run() override;
  // Removes the control file (a folder of that name too).
  void stop() override;
  // True once nothing exists at the control-file path; a recorded SIGTERM stops first.
  bool isStopped() override;

  const std::string& controlFilePath() const { return controlFilePath_; }

private:
  std::unique_ptr<IService> service_;
  std::string name_;
  std::string controlFilePath_;
};

}  // namespace tavrel::service_library
