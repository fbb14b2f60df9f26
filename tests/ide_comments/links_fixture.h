// A project in "proj/" of a page fixture's scratch folder, the page of its
// "main.qbas" with the page's own parser (so the explorer lists the active
// comments), and helpers to write comment files.
#pragma once

#include <filesystem>
#include <string>

#include "ide/editor/page/comment_file.h"
#include "ide/projects/project.h"
#include "tests/ide_editor_page/page_fixture.h"

namespace qb::ide::comments::testing {

using editor::TfrmEditor;

struct ProjectPageFixture : editor::testing::PageFixture {
  TIdeProject project;
  std::filesystem::path projectFolder = folder / "proj";

  ProjectPageFixture() {
    std::filesystem::create_directories(projectFolder);
    project.SetFileName((projectFolder / "demo.qbpav").string());
    host.Project = &project;
  }
  std::string ProjectFile(const std::string& name) const { return (projectFolder / name).string(); }

  TfrmEditor& OpenSource(const std::string& text) {
    TfrmEditor& p = Open("proj/main.qbas", &text, QSize(640, 400), [](TfrmEditor& made) {
      return std::unique_ptr<editor::TPageParser>(
          std::make_unique<editor::TNoEmitPageParser>(&made.SrcEditor->FoldDefinitions()));
    });
    p.ApplyOptions(editor::TPageOptions{});
    p.Timer1.stop();
    Parse();
    return p;
  }
  void Parse() {
    page->Parsed = false;
    page->Timer1Timer();
  }
  // A comment file in the project folder, listed among its active comments.
  std::string AddComment(const TActiveComment& c) {
    std::string path = ProjectFile(c.Name + ".xml");
    WriteCommentFile(path, JoinCommentLines(CommentLines(c)));
    project.AddFile(path, false, 0, 0);
    return path;
  }
  std::string AddCommentText(const std::string& name, const std::string& text) {
    std::string path = ProjectFile(name + ".xml");
    editor::testing::WriteBytes(path, text);
    project.AddFile(path, false, 0, 0);
    return path;
  }
  std::string SourceText() const { return page->SrcEditor->GetText(); }
};

}  // namespace qb::ide::comments::testing
