// Running a program from a test on Windows: its arguments quoted as Windows
// programs read them, its standard input and output through pipes or its
// output into files, and its end by exit or by TerminateProcess.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

class WindowsProcess {
public:
    // Files for the program's output and errors; left empty, its output is a
    // pipe read by ReadLine and its errors go where the test's go.
    struct Output {
        std::wstring out, err;
    };

    // Starts `program` with `args`; its standard input is a pipe that
    // CloseInput ends.
    WindowsProcess(const std::wstring& program, const std::vector<std::wstring>& args, const Output& output = {}) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE inRead = nullptr, outWrite = nullptr;
        if (!CreatePipe(&inRead, &input_, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        HANDLE errWrite = GetStdHandle(STD_ERROR_HANDLE);
        bool closeErr = false;
        if (output.out.empty()) {
            if (!CreatePipe(&output_, &outWrite, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
            SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        } else {
            outWrite = CreateFileW(output.out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        if (!output.err.empty()) {
            errWrite = CreateFileW(output.err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            closeErr = true;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead;
        startup.hStdOutput = outWrite;
        startup.hStdError = errWrite;
        std::wstring commandLine = Quoted(program);
        for (const std::wstring& a : args) commandLine += L" " + Quoted(a);
        PROCESS_INFORMATION info{};
        const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                            nullptr, nullptr, &startup, &info);
        // The program holds its own copies of its ends.
        CloseHandle(inRead);
        if (outWrite != INVALID_HANDLE_VALUE) CloseHandle(outWrite);
        if (closeErr && errWrite != INVALID_HANDLE_VALUE) CloseHandle(errWrite);
        if (!started) throw std::runtime_error("CreateProcess failed: " + std::to_string(GetLastError()));
        CloseHandle(info.hThread);
        process_ = info.hProcess;
    }
    ~WindowsProcess() {
        if (process_ != nullptr) {
            if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 1);
            WaitForSingleObject(process_, INFINITE);
            CloseHandle(process_);
        }
        CloseInput();
        if (output_ != nullptr) CloseHandle(output_);
    }
    WindowsProcess(const WindowsProcess&) = delete;
    WindowsProcess& operator=(const WindowsProcess&) = delete;

    // A line of its output, without its end; what came before the end of
    // the output when there is no whole line.
    std::string ReadLine() {
        std::string line;
        char c;
        DWORD got = 0;
        while (ReadFile(output_, &c, 1, &got, nullptr) && got == 1) {
            if (c == '\n') break;
            if (c != '\r') line += c;
        }
        return line;
    }

    void CloseInput() {
        if (input_ != nullptr) CloseHandle(input_);
        input_ = nullptr;
    }

    // Ends the program as Task Manager does: no code of its own runs.
    void Terminate(UINT code) { TerminateProcess(process_, code); }

    // Waits for the end; its exit code.
    DWORD Wait() {
        WaitForSingleObject(process_, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        return code;
    }

    // One argument as the C runtime and CommandLineToArgvW split them:
    // backslashes are literal but before a quote, where they are doubled.
    static std::wstring Quoted(const std::wstring& arg) {
        std::wstring q = L"\"";
        std::size_t backslashes = 0;
        for (const wchar_t c : arg) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
            backslashes = 0;
            q += c;
        }
        q.append(2 * backslashes, L'\\');
        return q + L"\"";
    }

private:
    HANDLE process_ = nullptr;
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
};
