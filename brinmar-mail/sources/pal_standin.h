#pragma once
// Tests: a loopback stand-in for PAL4's identity service and API gateway. The authorize page
// leads (through one redirect that sets a cookie, and `hops` more) to a login form; the form's
// post redirects to the silent-login page with a code; the token endpoint checks the PKCE
// verifier against the challenge; gateway paths answer what the test puts in `api`.

#include <httplib.h>
#include <openssl/sha.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base64.h"

namespace brinmar {

class PalStandIn {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  PalStandIn() {
    srv.Get("/IdentityPALApp/connect/authorize", [this](const httplib::Request& req,
                                                        httplib::Response& res) {
      std::lock_guard lock(mu);
      authorize = req.params;
      rawAuthorizeQuery = req.target.substr(req.target.find('?') + 1);
      res.status = 302;
      res.set_header("Set-Cookie", "idsrv.session=s1; Path=/");
      res.set_header("Location", hops > 0 ? "/hop/1" : "/IdentityPALApp/Account/Login?ReturnUrl=x");
    });
    srv.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      const int n = std::stoi(req.matches[1]);
      res.status = 302;
      res.set_header("Location", n < hops ? "/hop/" + std::to_string(n + 1)
                                          : "/IdentityPALApp/Account/Login?ReturnUrl=x");
    });
    srv.Get("/IdentityPALApp/Account/Login",
            [this](const httplib::Request& req, httplib::Response& res) {
              std::lock_guard lock(mu);
              pageCookie = req.get_header_value("Cookie");
              res.set_content(loginPage, "text/html");
            });
    srv.Post("/IdentityPALApp/Account/Login", [this](const httplib::Request& req,
                                                     httplib::Response& res) {
      std::lock_guard lock(mu);
      posted = req.params;
      postCookie = req.get_header_value("Cookie");
      postOrigin = req.get_header_value("Origin");
      if (req.get_param_value("UserName") != user || req.get_param_value("Password") != pass) {
        res.set_content(
            "<html><title>Login</title><div class=\"alert alert-danger\">Invalid &amp; "
            "unknown\n user" +
                (echo ? " (" + req.get_param_value("Password") + ")" : std::string()) +
                "</div></html>",
            "text/html");
        return;
      }
      res.status = redirectStatus;
      res.set_header("Location", silentRedirect.empty()
                                     ? "/Home/Templates/SilentLogin.html?code=C0DE&state=s"
                                     : silentRedirect);
    });
    srv.Get("/Home/Templates/SilentLogin.html",
            [this](const httplib::Request&, httplib::Response& res) {
              std::lock_guard lock(mu);
              ++silentHits;
              res.set_content("silent", "text/html");
            });
    srv.Post("/IdentityPALApp/connect/token", [this](const httplib::Request& req,
                                                     httplib::Response& res) {
      std::lock_guard lock(mu);
      ++tokenCalls;
      const std::string grant = req.get_param_value("grant_type");
      grants.push_back(grant);
      if (grant == "authorization_code") {
        const std::string v = req.get_param_value("code_verifier");
        unsigned char md[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(v.data()), v.size(), md);
        const std::string want =
            base64URLEncode(std::string_view(reinterpret_cast<const char*>(md), sizeof md));
        if (req.get_param_value("code") != "C0DE" || v.size() != 43 ||
            want != authorize.find("code_challenge")->second ||
            req.get_param_value("redirect_uri") != authorize.find("redirect_uri")->second) {
          res.status = 400;
          res.set_content(R"({"error":"invalid_grant","error_description":"pkce"})",
                          "application/json");
          return;
        }
      } else if (refuseRefresh || req.get_param_value("refresh_token") != refresh) {
        res.status = 400;
        res.set_content(R"({"error":"invalid_grant","error_description":"refresh refused"})",
                        "application/json");
        return;
      }
      std::string body =
          "{\"access_token\":\"" + accessToken() + "\",\"refresh_token\":\"" + refresh + "\"";
      if (expiresIn) body += ",\"expires_in\":" + std::to_string(expiresIn);
      res.set_content(body + "}", "application/json");
    });
    auto gateway = [this](const httplib::Request& req, httplib::Response& res) {
      const std::string path = req.matches[1];
      Handler h;
      {
        std::lock_guard lock(mu);
        const size_t q = req.target.find('?');
        calls.push_back(req.method + " " + path +
                        (q == std::string::npos ? std::string() : req.target.substr(q)));
        auths.push_back(req.get_header_value("Authorization") + "|" +
                        req.get_header_value("Accept") + "|" + req.get_header_value("servicepath"));
        if (auto it = api.find(path); it != api.end()) h = it->second;
      }
      if (h) {
        h(req, res);
      } else {
        res.status = 404;
      }
    };
    srv.Get(R"(/APIGatewayPALApp/pal4/(.*))", gateway);
    srv.Post(R"(/APIGatewayPALApp/pal4/(.*))", gateway);
    port = srv.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { srv.listen_after_bind(); });
    while (!srv.is_running()) std::this_thread::yield();
  }
  ~PalStandIn() {
    srv.stop();
    thread.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
  // A token whose payload carries the ship's claims and the issue count.
  std::string accessToken() {
    ++issued;
    const std::string payload =
        R"({"vessel_name":"MV STAND IN","vessel_object_id":"12 34&5","n":)" +
        std::to_string(issued) + "}";
    return "eyJhbGciOiJub25lIn0." + base64URLEncode(payload) + ".sig";
  }
  // Answers every request of `path` with a status and body.
  void answer(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mu);
    api[path] = [status, body = std::move(body)](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    };
  }
  void handle(const std::string& path, Handler h) {
    std::lock_guard lock(mu);
    api[path] = std::move(h);
  }

  httplib::Server srv;
  std::thread thread;
  int port = 0;
  std::mutex mu;
  std::string user = "anna.k", pass = "S3cret&pass";
  std::string loginPage =
      R"(<html><head><title>PAL Login</title></head><body>
<form id="roleForm" action="/IdentityPALApp/Account/Login" method="post">
 <select name="UserName"><option value="">--</option><option value="R-MASTER">Master &amp; Co</option>
 <option value="R-CE"><b>Chief</b> Engineer</option></select>
 <input type="password" name="Password"><input type="hidden" name="__RequestVerificationToken" value="tokR">
</form>
<form id="seaForm" action="/IdentityPALApp/Account/Login?ReturnUrl=x" method="post">
 <input type="text" name="UserName" value=""><input type="password" name="Password">
 <input type="hidden" name="__RequestVerificationToken" value="tok&amp;1">
 <input type="checkbox" name="Remember" value="true"><input type="submit" name="go" value="Go">
</form></body></html>)";
  std::string silentRedirect;  // the post's Location; empty: the code
  int redirectStatus = 302;
  std::atomic<int> hops = 0;  // redirects between the authorize page and the login page
  bool echo = false;          // the wrong-password page repeats the password typed
  std::string refresh = "R-one";
  bool refuseRefresh = false;
  int expiresIn = 3600;  // 0: left out
  int issued = 0, tokenCalls = 0, silentHits = 0;
  std::vector<std::string> grants;
  std::multimap<std::string, std::string> authorize, posted;
  std::string rawAuthorizeQuery, pageCookie, postCookie, postOrigin;
  std::map<std::string, Handler> api;
  std::vector<std::string> calls, auths;
};

}  // namespace brinmar
